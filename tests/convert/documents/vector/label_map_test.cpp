/*
 * Checks the steps between a palette and the drawn shapes: giving each pixel a label, smoothing
 * the labels, finding the label of the border and ordering labels for drawing. Maps are written
 * and compared as rows of digits, so that a failure prints as a small picture. mapOf and rowsOf
 * convert between the two forms.
 */
#include "convert/documents/vector/label_map.h"

#include <string>

#include <gtest/gtest.h>

namespace quarrix::VectorOps {

namespace {

// Rows of digits ('.' is transparent) as a label map.
LabelMap mapOf(const std::vector<std::string>& rows) {
    // The width comes from the first row, so there must be at least one row and all must be
    // equally long; otherwise the labels no longer fit width times height.
    LabelMap map{static_cast<int>(rows.front().size()), static_cast<int>(rows.size()), {}};
    for (const auto& row : rows)
        for (char c : row) map.labels.push_back(c == '.' ? noLabel : static_cast<std::int16_t>(c - '0'));
    return map;
}

// The reverse of mapOf, for labels 0 to 9. Any negative label is shown as '.'.
std::vector<std::string> rowsOf(const LabelMap& map) {
    std::vector<std::string> rows;
    for (int y = 0; y < map.height; ++y) {
        std::string row;
        for (int x = 0; x < map.width; ++x) row += map.at(x, y) < 0 ? '.' : static_cast<char>('0' + map.at(x, y));
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

TEST(LabelMap, TakesTheNearestPaletteColourAndMarksTransparency) {
    // The first pixel is nearest to red, label 1, and the second to blue, label 0, although its
    // alpha is 200. The third has alpha 100 and becomes transparent whatever its colour.
    const WorkingPicture picture{3, 1, {250, 10, 10, 255, 10, 10, 240, 200, 9, 9, 9, 100}};
    const std::vector<Colour> palette{{0, 0, 255}, {255, 0, 0}};
    EXPECT_EQ(rowsOf(labelled(picture, palette)), (std::vector<std::string>{"10."}));
}

TEST(LabelMap, MajorityFilterRemovesSpecksButNotTheBorder) {
    // The 2 in the middle has eight 1s around it and gives way. The 2s in the lower corners lie on
    // the border, which is copied unchanged.
    const auto map = mapOf({
        "1111111",
        "1111111",
        "1112111",
        "1111111",
        "2111112",
    });
    EXPECT_EQ(rowsOf(smoothed(map)), (std::vector<std::string>{
                                         "1111111",
                                         "1111111",
                                         "1111111",
                                         "1111111",
                                         "2111112",
                                     }));
    // A pixel without a label of 5 or more around it keeps its own.
    const auto mixed = mapOf({"123", "412", "341"});
    // The middle 1 occurs three times among its nine pixels and the other labels twice each, so
    // none reaches 5.
    EXPECT_EQ(rowsOf(smoothed(mixed)), rowsOf(mixed));
    // Transparency is a label like any other.
    EXPECT_EQ(rowsOf(smoothed(mapOf({"...", ".1.", "..."}))), (std::vector<std::string>{"...", "...", "..."}));
    // Too thin to have an inside.
    EXPECT_EQ(rowsOf(smoothed(mapOf({"1121", "1111"}))), (std::vector<std::string>{"1121", "1111"}));
}

TEST(LabelMap, BorderLabelNeedsMoreThanSixtyPercent) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        std::int16_t expected;
    };
    // The four edges are counted one after another, so corners count twice: 5 + 5 + 4 + 4 = 18. By
    // the same count the single row gives 4 + 4 + 1 + 1 = 10, of which seven are label 0, or 70 %.
    const Case cases[] = {
        {"uniform frame", {"00000", "01110", "01110", "00000"}, 0},
        // 18 border counts: 10 of label 0 is 56 %, not enough.
        {"frame shared", {"00000", "01110", "11110", "11111"}, noLabel},
        {"single row counts twice", {"0001"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(borderLabel(mapOf(c.rows)), c.expected);
    }
}

TEST(LabelMap, DrawsLargestFirstAndLowerLabelOnEqualCounts) {
    // Label 1 has five pixels, and 0, 2 and 3 have two each, so these follow in rising order.
    // Label 4 is within the palette size of 5 but has no pixel and is left out.
    const auto map = mapOf({"3322", "1110", "11.0"});
    EXPECT_EQ(drawingOrder(map, 5, noLabel), (std::vector<std::int16_t>{1, 0, 2, 3}));
    // The last argument names a label to skip, here the largest.
    EXPECT_EQ(drawingOrder(map, 5, 1), (std::vector<std::int16_t>{0, 2, 3}));
}

}  // namespace quarrix::VectorOps
