/*
 * Checks how path data is written as text: single numbers in their shortest form, and closed
 * polygons whose sharp corners stay corners while gentle turns become quadratic curves. Both
 * functions append to the string they are given.
 */
#include "convert/documents/vector/path_text.h"

#include <gtest/gtest.h>

namespace quarrix::VectorOps {

TEST(PathText, WritesNumbersWithAtMostOneDecimal) {
    struct Case {
        double value;
        const char* expected;
    };
    // Halves round away from zero, so 12.25 gives 12.3 and -12.25 gives -12.3. A value that rounds
    // to zero loses its sign, a whole result has no decimal, and large values get no exponent.
    const Case cases[] = {{12, "12"},     {12.5, "12.5"}, {12.25, "12.3"}, {-12.25, "-12.3"}, {-3, "-3"},
                          {-0.04, "0"},   {0.04, "0"},    {0.05, "0.1"},   {-0.05, "-0.1"},   {99.96, "100"},
                          {1e6, "1000000"}, {-0.5, "-0.5"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string text;
        appendNumber(text, c.value);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(PathText, KeepsCornersAndCurvesGentleTurns) {
    std::string triangle;
    appendSmoothPath(triangle, {{0, 0}, {10, 0}, {10, 10}});
    // The path starts halfway between the last and the first point, here (5, 5), and passes
    // through the middle of each side, so each corner is handled by itself between two midpoints.
    EXPECT_EQ(triangle, "M5 5L0 0L5 0L10 0L10 5L10 10L5 5Z");

    // An octagon turns by 45° at each point: every point is a curve's control point.
    std::string octagon;
    appendSmoothPath(octagon, {{3, 0}, {7, 0}, {10, 3}, {10, 7}, {7, 10}, {3, 10}, {0, 7}, {0, 3}});
    EXPECT_EQ(octagon, "M1.5 1.5Q3 0 5 0Q7 0 8.5 1.5Q10 3 10 5Q10 7 8.5 8.5Q7 10 5 10Q3 10 1.5 8.5Q0 7 0 5Q0 3 1.5 1.5Z");

    // Polygons follow each other without a separator.
    std::string both = triangle;
    appendSmoothPath(both, {{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(both, triangle + triangle);
}

}  // namespace quarrix::VectorOps
