/*
 * Learns a small set of colours from the opaque pixels and answers which one is closest to a given
 * colour. palette thins the pixels to samples, lets seeded choose the starting centres, then moves
 * them to the means of their clusters in a fixed number of passes. The random draws come from the
 * caller's generator, so its state on entry and the order of the draws decide the outcome.
 */
#include "convert/documents/vector/palette.h"

#include <algorithm>

namespace quarrix::VectorOps {

namespace {

constexpr std::int64_t fewestColours = 2;
constexpr std::int64_t mostColours = 32;
// Below twice this many opaque pixels every one is a sample; above, every (n ÷ this)-th one,
// which keeps between 40,000 and 79,999 samples.
constexpr std::size_t sampleTarget = 40000;
constexpr int lloydPasses = 14;

Colour colourAt(const WorkingPicture& picture, std::uint32_t index) {
    const std::uint8_t* pixel = picture.rgba.data() + static_cast<std::size_t>(index) * 4;
    return {static_cast<float>(pixel[0]), static_cast<float>(pixel[1]), static_cast<float>(pixel[2])};
}

// The squared distance: leaving out the root doesn't change which centre is nearest, and the
// seeding needs the square as its weight.
float distance(const Colour& a, const Colour& b) {
    const float red = a.red - b.red;
    const float green = a.green - b.green;
    const float blue = a.blue - b.blue;
    return (red * red + green * green) + blue * blue;
}

std::vector<Colour> samplesOf(const WorkingPicture& picture, const std::vector<std::uint32_t>& opaque) {
    // 100,000 opaque pixels give a stride of 2 and 50,000 samples; 79,999 still give a stride of
    // 1.
    const std::size_t stride = opaque.size() >= sampleTarget ? opaque.size() / sampleTarget : 1;
    std::vector<Colour> samples;
    samples.reserve(opaque.size() / stride + 1);
    for (std::size_t position = 0; position < opaque.size(); position += stride)
        samples.push_back(colourAt(picture, opaque[position]));
    return samples;
}

// k-means++: each further centre is drawn with a chance proportional to its squared distance from
// the centres so far. Stops early when every sample already sits on a centre.
std::vector<Colour> seeded(const std::vector<Colour>& samples, std::size_t count, SeededGenerator& generator) {
    std::vector<Colour> centres;
    centres.push_back(samples[generator.next(samples.size())]);
    std::vector<float> nearest(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) nearest[i] = distance(samples[i], centres.front());

    while (centres.size() < count) {
        float total = 0;
        for (const float d : nearest) total += d;
        // Also keeps a zero bound away from nextBelow, which would then loop without end.
        if (!(total > 0)) break;
        float remaining = generator.nextBelow(total);
        // Stands when rounding leaves `remaining` just above zero after the last sample.
        std::size_t chosen = samples.size() - 1;
        // Walks the weights until the draw is used up: with weights 0, 9, 1 and a draw of 9.5,
        // `remaining` goes 9.5, 0.5, −0.5 and the third sample is chosen.
        for (std::size_t i = 0; i < samples.size(); ++i) {
            remaining -= nearest[i];
            if (remaining <= 0) {
                chosen = i;
                break;
            }
        }
        centres.push_back(samples[chosen]);
        // Earlier centres are already accounted for in `nearest`, so comparing with the new one is
        // enough.
        for (std::size_t i = 0; i < samples.size(); ++i)
            nearest[i] = std::min(nearest[i], distance(samples[i], centres.back()));
    }
    return centres;
}

}  // namespace

std::size_t nearestCentre(const std::vector<Colour>& centres, const Colour& colour) {
    std::size_t best = 0;
    float bestDistance = distance(colour, centres[0]);
    for (std::size_t i = 1; i < centres.size(); ++i) {
        const float d = distance(colour, centres[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

std::vector<std::uint32_t> opaquePixels(const WorkingPicture& picture) {
    std::vector<std::uint32_t> opaque;
    const std::size_t count = static_cast<std::size_t>(picture.width) * picture.height;
    for (std::size_t index = 0; index < count; ++index)
        if (picture.rgba[index * 4 + 3] >= 128) opaque.push_back(static_cast<std::uint32_t>(index));
    return opaque;
}

std::vector<Colour> palette(const WorkingPicture& picture, const std::vector<std::uint32_t>& opaque,
                            std::int64_t count, SeededGenerator& generator) {
    const auto samples = samplesOf(picture, opaque);
    // Clamping comes before the cast, so a negative count becomes 2 instead of a huge unsigned
    // number.
    const auto wanted = static_cast<std::size_t>(std::clamp(count, fewestColours, mostColours));
    std::vector<Colour> centres = seeded(samples, std::min(wanted, samples.size()), generator);

    struct Sum {
        float red = 0;
        float green = 0;
        float blue = 0;
        std::size_t count = 0;
    };
    // There is no test for convergence. Within a pass the centres stay fixed while the samples are
    // assigned, and they move only after the sums are complete.
    for (int pass = 0; pass < lloydPasses; ++pass) {
        std::vector<Sum> sums(centres.size());
        for (const auto& sample : samples) {
            Sum& sum = sums[nearestCentre(centres, sample)];
            sum.red += sample.red;
            sum.green += sample.green;
            sum.blue += sample.blue;
            ++sum.count;
        }
        for (std::size_t i = 0; i < centres.size(); ++i) {
            if (sums[i].count == 0) continue;  // an empty cluster keeps its centre
            const auto n = static_cast<float>(sums[i].count);
            centres[i] = {sums[i].red / n, sums[i].green / n, sums[i].blue / n};
        }
    }
    return centres;
}

}  // namespace quarrix::VectorOps
