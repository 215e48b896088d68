/*
 * Checks how subjectBox turns a mask into the box around its subject, or into nothing when too few
 * pixels are strong. Masks are painted from rectangles, so each expected box can be read off the
 * spots.
 */
#include "convert/documents/background/subject_extent.h"

#include <gtest/gtest.h>

namespace quarrix::ImageOps {
namespace {

struct Spot {
    int x, y, width, height;
    std::uint8_t value;
};

// A 200 × 100 mask (20,000 pixels, so the minimum subject is 20 strong pixels) with spots painted.
vision::ForegroundMask maskWith(std::initializer_list<Spot> spots, std::uint8_t background = 0) {
    // Spots are painted in the order given and later ones overwrite earlier ones, which lets a
    // strong subject sit inside a faint halo. They must lie within the 200 × 100 frame, since the
    // index is not checked.
    vision::ForegroundMask mask{200, 100, std::vector<std::uint8_t>(200 * 100, background)};
    for (const auto& spot : spots)
        for (int y = spot.y; y < spot.y + spot.height; ++y)
            for (int x = spot.x; x < spot.x + spot.width; ++x) mask.values[y * 200 + x] = spot.value;
    return mask;
}

TEST(SubjectExtent, BoxOfTheStrongMaskOrNoneBelowTheMinimum) {
    struct Case {
        const char* name;
        vision::ForegroundMask mask;
        std::optional<PixelBox> expected;
    };
    // The rows straddle both limits: 19 strong pixels against 20, and a value one below
    // strongMaskValue against the value itself, which counts. Two separate subjects give their
    // union: from (0, 0) to 150 + 50 = 200 and 80 + 20 = 100.
    const Case cases[] = {
        {"empty", maskWith({}), std::nullopt},
        {"faint halo everywhere is no subject", maskWith({}, strongMaskValue - 1), std::nullopt},
        {"19 strong pixels are noise", maskWith({{50, 50, 19, 1, 255}}), std::nullopt},
        {"20 strong pixels are a subject", maskWith({{50, 50, 20, 1, 255}}), PixelBox{50, 50, 20, 1}},
        {"exactly half counts as strong", maskWith({{10, 20, 5, 4, strongMaskValue}}), PixelBox{10, 20, 5, 4}},
        {"halo around the subject is outside the box",
         maskWith({{30, 10, 60, 50, 40}, {40, 20, 30, 20, 250}}), PixelBox{40, 20, 30, 20}},
        {"two subjects share one box", maskWith({{0, 0, 10, 10, 255}, {150, 80, 50, 20, 255}}),
         PixelBox{0, 0, 200, 100}},
        {"whole frame", maskWith({}, 255), PixelBox{0, 0, 200, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(subjectBox(c.mask), c.expected);
    }
}

}  // namespace
}  // namespace quarrix::ImageOps
