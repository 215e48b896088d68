/*
 * Checks the seeded random generator and the palette built with it. Small synthetic pictures with
 * a known number of colours are reduced to a palette, whose size and colours are then compared
 * with what went in. The pixel indices from opaquePixels feed the palette, and each palette gets a
 * fresh generator with a fixed seed, so results do not depend on the order of the tests.
 */
#include "convert/documents/vector/palette.h"

#include <array>
#include <cmath>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

namespace quarrix::VectorOps {

namespace {

// A picture whose pixel i has colour colours[i % size].
WorkingPicture stripes(int width, int height, const std::vector<std::array<std::uint8_t, 3>>& colours) {
    WorkingPicture picture{width, height, {}};
    for (int i = 0; i < width * height; ++i) {
        const auto& c = colours[static_cast<std::size_t>(i) % colours.size()];
        picture.rgba.insert(picture.rgba.end(), {c[0], c[1], c[2], 255});
    }
    return picture;
}

// Gives `count` different colours: red rises while green falls, and blue jumps by 37 each time.
// For 2 these are (0, 255, 0) and (255, 0, 37). The count must be at least 2 because of the
// division by count - 1, and above 256 the red values would repeat.
std::vector<std::array<std::uint8_t, 3>> greyRamp(int count) {
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (int i = 0; i < count; ++i) {
        const auto v = static_cast<std::uint8_t>(i * 255 / (count - 1));
        colours.push_back({v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>((i * 37) % 256)});
    }
    return colours;
}

}  // namespace

TEST(SeededGenerator, IsSplitMix64) {
    // The generator's published first outputs for the state 0.
    SeededGenerator generator(0);
    // Each call moves the state on, so the three values hold in this order alone.
    EXPECT_EQ(generator.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(generator.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(generator.next(), 0x06C45D188009454FULL);
}

TEST(SeededGenerator, DrawsWithinItsBounds) {
    SeededGenerator generator(0x5EED);
    for (int i = 0; i < 1000; ++i) {
        // The upper bound is excluded and 0 is possible, for whole numbers and for floats alike.
        EXPECT_LT(generator.next(std::uint64_t{7}), 7u);
        const float value = generator.nextBelow(3.5f);
        EXPECT_GE(value, 0.0f);
        EXPECT_LT(value, 3.5f);
    }
    // Below 1 there is just one whole number left.
    EXPECT_EQ(generator.next(std::uint64_t{1}), 0u);
}

TEST(Palette, KeepsTheColourCountWithinBounds) {
    struct Case {
        const char* name;
        int distinctColours;
        std::int64_t requested;
        std::size_t most;
        std::size_t fewest;
    };
    // The upper and lower limits are equal in each row, so the count is checked exactly. Requests
    // are brought into the range 2 to 32, but a picture with fewer colours than that gets no
    // invented ones.
    const Case cases[] = {
        {"one colour asked gives two at most", 64, 1, 2, 2},
        {"a hundred asked gives 32 at most", 64, 100, 32, 32},
        {"two colours in the picture stay two", 2, 8, 2, 2},
        {"a flat picture has one", 1, 6, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // greyRamp cannot make a single colour, so the flat case starts from two and is painted
        // over below.
        const auto picture = stripes(64, 64, c.distinctColours == 1 ? greyRamp(2) : greyRamp(c.distinctColours));
        auto flat = picture;
        // Every fourth byte is alpha and stays 255; the others become 90, which leaves one grey.
        if (c.distinctColours == 1)
            for (std::size_t i = 0; i < flat.rgba.size(); ++i) flat.rgba[i] = i % 4 == 3 ? 255 : 90;
        const auto& input = c.distinctColours == 1 ? flat : picture;
        SeededGenerator generator(0x5EED);
        const auto colours = palette(input, opaquePixels(input), c.requested, generator);
        EXPECT_LE(colours.size(), c.most);
        EXPECT_GE(colours.size(), c.fewest);
    }
}

TEST(Palette, FindsTheColoursOfAFlatPicture) {
    const auto picture = stripes(50, 40, {{200, 30, 40}, {20, 60, 200}, {250, 250, 250}});
    SeededGenerator generator(0x5EED);
    const auto colours = palette(picture, opaquePixels(picture), 3, generator);
    // Palette colours have fractional channels and come in no promised order, so they are rounded
    // and compared as a set.
    std::set<std::tuple<int, int, int>> found;
    for (const auto& c : colours) found.insert({int(std::lround(c.red)), int(std::lround(c.green)), int(std::lround(c.blue))});
    EXPECT_EQ(found, (std::set<std::tuple<int, int, int>>{{200, 30, 40}, {20, 60, 200}, {250, 250, 250}}));
}

TEST(Palette, SamplesOnlyOpaquePixels) {
    // The alphas are 255, 127, 128 and 0, so the limit lies at 128. The results are pixel indices,
    // not byte offsets.
    WorkingPicture picture{4, 1, {10, 10, 10, 255, 0, 0, 0, 127, 200, 0, 0, 128, 0, 0, 0, 0}};
    EXPECT_EQ(opaquePixels(picture), (std::vector<std::uint32_t>{0, 2}));
}

}  // namespace quarrix::VectorOps
