/*
 * Turns the working picture into one palette index per pixel, then works on those indexes alone.
 * labelled builds the map, smoothed returns a filtered copy, borderLabel looks for a dominant
 * border label, and drawingOrder ranks the labels by area, leaving out the one it is told to drop.
 * The counting arrays are indexed by label + 1, so transparency (−1) lands in slot 0, and a label
 * above 31 would run past their end.
 */
#include "convert/documents/vector/label_map.h"

#include <algorithm>
#include <array>

namespace quarrix::VectorOps {

namespace {

constexpr int majority = 5;               // of the 9 pixels of a 3 × 3 neighbourhood
constexpr double backgroundShare = 0.6;   // of the border counts
constexpr std::size_t labelSlots = 33;    // −1 and the 32 palette indexes

}  // namespace

LabelMap labelled(const WorkingPicture& picture, const std::vector<Colour>& palette) {
    LabelMap map{picture.width, picture.height, {}};
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    // Transparent pixels are skipped by the loop and keep this value.
    map.labels.assign(count, noLabel);
    for (std::size_t index = 0; index < count; ++index) {
        const std::uint8_t* pixel = picture.rgba.data() + index * 4;
        if (pixel[3] < 128) continue;
        const Colour colour{static_cast<float>(pixel[0]), static_cast<float>(pixel[1]), static_cast<float>(pixel[2])};
        map.labels[index] = static_cast<std::int16_t>(nearestCentre(palette, colour));
    }
    return map;
}

LabelMap smoothed(const LabelMap& map) {
    if (map.width <= 2 || map.height <= 2) return map;
    // Counts are read from `map` and written to the copy, so a changed pixel can't sway its
    // neighbours and the scan order doesn't matter.
    LabelMap result = map;
    for (int y = 1; y < map.height - 1; ++y) {
        for (int x = 1; x < map.width - 1; ++x) {
            std::array<std::uint8_t, labelSlots> counts{};
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) ++counts[static_cast<std::size_t>(map.at(x + dx, y + dy) + 1)];
            const auto top = std::max_element(counts.begin(), counts.end());
            // Two labels can't both hold 5 of 9 pixels, so a tie in max_element never decides a
            // result.
            if (*top >= majority)
                result.labels[static_cast<std::size_t>(y) * map.width + x] =
                    static_cast<std::int16_t>(top - counts.begin() - 1);
        }
    }
    return result;
}

std::int16_t borderLabel(const LabelMap& map) {
    std::array<std::size_t, labelSlots> counts{};
    std::size_t total = 0;
    const auto count = [&](int x, int y) {
        ++counts[static_cast<std::size_t>(map.at(x, y) + 1)];
        ++total;
    };
    for (int x = 0; x < map.width; ++x) {
        count(x, 0);
        count(x, map.height - 1);
    }
    for (int y = 0; y < map.height; ++y) {
        count(0, y);
        count(map.width - 1, y);
    }
    const auto top = std::max_element(counts.begin(), counts.end());
    // An empty map stops at the first test, before the division. For a 4 × 3 map the total is 2·4
    // + 2·3 = 14: a count of 8 (0.571) fails and 9 (0.643) passes.
    if (total == 0 || static_cast<double>(*top) / static_cast<double>(total) <= backgroundShare) return noLabel;
    return static_cast<std::int16_t>(top - counts.begin() - 1);
}

std::vector<std::int16_t> drawingOrder(const LabelMap& map, std::size_t paletteSize, std::int16_t dropped) {
    std::vector<std::size_t> pixels(paletteSize, 0);
    for (const auto label : map.labels)
        if (label >= 0) ++pixels[static_cast<std::size_t>(label)];
    std::vector<std::int16_t> order;
    // Labels go in by rising index, and the stable sort keeps that order for equal counts.
    for (std::size_t label = 0; label < paletteSize; ++label)
        if (pixels[label] > 0 && static_cast<std::int16_t>(label) != dropped)
            order.push_back(static_cast<std::int16_t>(label));
    std::stable_sort(order.begin(), order.end(), [&](std::int16_t a, std::int16_t b) {
        return pixels[static_cast<std::size_t>(a)] > pixels[static_cast<std::size_t>(b)];
    });
    return order;
}

}  // namespace quarrix::VectorOps
