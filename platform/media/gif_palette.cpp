#include "platform/media/gif_palette.h"

#include "platform/free_with.h"
#include "platform/media/media_failure.h"

extern "C" {
#include <libimagequant.h>
}

#include <omp.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <exception>
#include <functional>
#include <limits>
#include <thread>
#include <utility>

namespace quarrix {

namespace {

constexpr auto Writing = MediaFailure::Kind::WriteFailed;

using QuantizerSettings = std::unique_ptr<liq_attr, FreeWith<liq_attr_destroy>>;
using QuantizerImage = std::unique_ptr<liq_image, FreeWith<liq_image_destroy>>;
using QuantizerResult = std::unique_ptr<liq_result, FreeWith<liq_result_destroy>>;
using QuantizerHistogram = std::unique_ptr<liq_histogram, FreeWith<liq_histogram_destroy>>;

// The palette is chosen once an animation, so it can afford the quantizer's careful default.
constexpr int quantizerSpeed = 4;

// How far (in levels of 255, on any channel) a pixel may drift from the colour it was last drawn
// from before it is drawn again: about the noise of a well-compressed video's still areas.
// Measured on video clips against the frames before colour reduction, this halves the size of a
// still background with something moving over it for a loss of SSIM under 0.01. Frames are not
// dithered: on the same clips every dither pattern tried made the GIFs larger and lowered their
// SSIM.
constexpr int redrawThreshold = 4;

void requireBgra(const VideoFrame& picture) {
    if (picture.format != PixelFormat::Bgra || picture.width < 1 || picture.height < 1 || !picture.planes[0])
        throw MediaFailure(Writing, "unsupported picture");
}

std::vector<uint8_t> toRgba(const VideoFrame& picture) {
    const size_t width = size_t(picture.width);
    const size_t height = size_t(picture.height);
    std::vector<uint8_t> rgba(width * height * 4);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* from = picture.planes[0] + y * size_t(picture.strides[0]);
        uint8_t* to = rgba.data() + y * width * 4;
        for (size_t x = 0; x < width; ++x, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = 255;
        }
    }
    return rgba;
}

// The palette entry nearest to a colour (the first of equally near ones). Video frames repeat
// their colours a great deal, so the answers are remembered in a small table indexed by a hash of
// the colour. A colour not seen before is looked for only among the entries that can be nearest
// to anything in its cell of the colour cube (8 levels a side): an entry whose closest approach
// to the cell is farther than some other entry's farthest point can never win there. The cell's
// short list is made the first time a colour falls in it.
class NearestColour {
public:
    explicit NearestColour(const GifPalette& palette) : m_palette(palette), m_cellStart(cellCount, unset) {
        m_keys.fill(empty);
    }

    uint8_t find(int red, int green, int blue) {
        const uint32_t key = uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
        const size_t slot = (key * 2654435761u) >> (32 - cacheBits);
        if (m_keys[slot] == key) return m_answers[slot];
        m_keys[slot] = key;
        return m_answers[slot] = search(red, green, blue);
    }

private:
    static constexpr int cacheBits = 16;
    static constexpr uint32_t empty = std::numeric_limits<uint32_t>::max();
    static constexpr int cellBits = 3;  // a cell spans 8 levels of each channel
    static constexpr int cellsASide = 256 >> cellBits;
    static constexpr size_t cellCount = size_t(cellsASide) * cellsASide * cellsASide;
    static constexpr uint32_t unset = std::numeric_limits<uint32_t>::max();
    // A cell where more entries than this can win (a palette of near repeats) keeps no list and
    // is searched whole: its memory stays small whatever the palette.
    static constexpr size_t longestList = 64;
    static constexpr uint32_t searchAll = unset - 1;

    static int distance(int dr, int dg, int db) { return dr * dr + dg * dg + db * db; }

    uint8_t search(int red, int green, int blue) {
        const size_t cell = (size_t(red >> cellBits) * cellsASide + size_t(green >> cellBits)) * cellsASide +
                            size_t(blue >> cellBits);
        if (m_cellStart[cell] == unset) listCandidates(cell, red >> cellBits << cellBits,
                                                       green >> cellBits << cellBits, blue >> cellBits << cellBits);
        const uint32_t first = m_cellStart[cell];
        const bool isWhole = first == searchAll;
        const uint32_t end = isWhole ? uint32_t(m_palette.size() / 3) : first + 1 + m_candidates[first];
        int best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        // The list is in palette order, so the first of equally near entries still wins.
        for (uint32_t i = isWhole ? 0 : first + 1; i < end; ++i) {
            const size_t entry = isWhole ? i : m_candidates[i];
            const int d = distance(red - m_palette[entry * 3], green - m_palette[entry * 3 + 1],
                                   blue - m_palette[entry * 3 + 2]);
            if (d < bestDistance) {
                bestDistance = d;
                best = int(entry);
            }
        }
        return uint8_t(best);
    }

    // Keeps, as a count followed by entry numbers, the entries that can be nearest to a colour of
    // the cell whose lowest corner is (red, green, blue).
    void listCandidates(size_t cell, int red, int green, int blue) {
        constexpr int span = (1 << cellBits) - 1;
        const auto nearestGap = [](int value, int low) {
            return value < low ? low - value : value > low + span ? value - low - span : 0;
        };
        const auto farthestGap = [](int value, int low) { return std::max(std::abs(value - low), std::abs(value - low - span)); };
        const size_t count = m_palette.size() / 3;
        std::array<int, gifPaletteSize> closest{};
        int bound = std::numeric_limits<int>::max();
        for (size_t i = 0; i < count; ++i) {
            const int r = m_palette[i * 3], g = m_palette[i * 3 + 1], b = m_palette[i * 3 + 2];
            closest[i] = distance(nearestGap(r, red), nearestGap(g, green), nearestGap(b, blue));
            bound = std::min(bound, distance(farthestGap(r, red), farthestGap(g, green), farthestGap(b, blue)));
        }
        const size_t winners = size_t(std::count_if(closest.begin(), closest.begin() + ptrdiff_t(count),
                                                    [bound](int gap) { return gap <= bound; }));
        if (winners > longestList) {
            m_cellStart[cell] = searchAll;
            return;
        }
        m_cellStart[cell] = uint32_t(m_candidates.size());
        m_candidates.push_back(uint8_t(winners));
        for (size_t i = 0; i < count; ++i)
            if (closest[i] <= bound) m_candidates.push_back(uint8_t(i));
    }

    const GifPalette& m_palette;
    std::array<uint32_t, size_t(1) << cacheBits> m_keys;
    std::array<uint8_t, size_t(1) << cacheBits> m_answers{};
    std::vector<uint32_t> m_cellStart;  // where each cell's list starts in m_candidates, or unset
    std::vector<uint8_t> m_candidates;
};

}  // namespace

struct GifPaletteBuilder::State {
    QuantizerSettings settings{liq_attr_create()};
    QuantizerHistogram histogram;
    bool isEmpty = true;
};

GifPaletteBuilder::GifPaletteBuilder() : m_state(std::make_unique<State>()) {
    if (!m_state->settings) throw MediaFailure(Writing, "out of memory");
    liq_set_max_colors(m_state->settings.get(), gifPaletteSize);
    liq_set_speed(m_state->settings.get(), quantizerSpeed);
    m_state->histogram.reset(liq_histogram_create(m_state->settings.get()));
    if (!m_state->histogram) throw MediaFailure(Writing, "out of memory");
}

GifPaletteBuilder::~GifPaletteBuilder() = default;

void GifPaletteBuilder::add(const VideoFrame& picture) {
    requireBgra(picture);
    std::vector<uint8_t> rgba = toRgba(picture);
    QuantizerImage image(liq_image_create_rgba(m_state->settings.get(), rgba.data(), picture.width, picture.height, 0));
    if (!image) throw MediaFailure(Writing, "out of memory");
    if (liq_histogram_add_image(m_state->histogram.get(), m_state->settings.get(), image.get()) != LIQ_OK)
        throw MediaFailure(Writing, "the colours couldn’t be reduced");
    m_state->isEmpty = false;
}

GifPalette GifPaletteBuilder::finish(int threads) {
    if (m_state->isEmpty) throw MediaFailure(Writing, "GIF");
    // The quantizer would otherwise spread over every core while other files' work runs beside it.
    omp_set_num_threads(std::clamp(threads, 1, 2));
    liq_result* quantized = nullptr;
    if (liq_histogram_quantize(m_state->histogram.get(), m_state->settings.get(), &quantized) != LIQ_OK || !quantized)
        throw MediaFailure(Writing, "the colours couldn’t be reduced");
    QuantizerResult result(quantized);
    const liq_palette* palette = liq_get_palette(result.get());
    GifPalette colours;
    colours.reserve(size_t(palette->count) * 3);
    for (unsigned i = 0; i < palette->count; ++i) colours.insert(colours.end(), {palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    return colours;
}

struct GifFrameMapper::State {
    GifPalette palette;
    // One answer cache a band: the same answers, without sharing a table between threads.
    std::vector<std::unique_ptr<NearestColour>> nearest;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> indices;
    std::vector<uint8_t> drawnFrom;  // RGB each pixel had when its index was last chosen
    bool isFirst = true;

    int bandCount() const { return int(nearest.size()); }
    // The rows [first, end) of band `band`.
    std::pair<int, int> band(int band) const {
        const int count = bandCount();
        return {height * band / count, height * (band + 1) / count};
    }
};

GifFrameMapper::GifFrameMapper(const GifPalette& palette, int width, int height, int threads) {
    if (palette.empty() || palette.size() % 3 != 0 || palette.size() > size_t(gifPaletteSize) * 3 || width < 1 ||
        height < 1)
        throw MediaFailure(Writing, "GIF");
    m_state = std::make_unique<State>();
    m_state->palette = palette;
    m_state->width = width;
    m_state->height = height;
    // Bands of fewer than 16 rows cost more to hand out than they save.
    const int bands = std::clamp(std::min(threads, height / 16), 1, 16);
    for (int i = 0; i < bands; ++i) m_state->nearest.push_back(std::make_unique<NearestColour>(m_state->palette));
    m_state->indices.resize(size_t(width) * size_t(height));
    m_state->drawnFrom.resize(size_t(width) * size_t(height) * 3);
}

GifFrameMapper::~GifFrameMapper() = default;

namespace {

// Runs work(band) for every band, the first on the calling thread and the rest on threads of
// their own; what a band throws is thrown here once all are done.
void forEachBand(int bands, const std::function<void(int)>& work) {
    if (bands <= 1) {
        work(0);
        return;
    }
    std::vector<std::exception_ptr> failures(static_cast<size_t>(bands));
    const auto guarded = [&](int band) {
        try {
            work(band);
        } catch (...) {
            failures[size_t(band)] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(bands - 1));
    for (int band = 1; band < bands; ++band) helpers.emplace_back(guarded, band);
    guarded(0);
    for (auto& helper : helpers) helper.join();
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

}  // namespace

const std::vector<uint8_t>& GifFrameMapper::map(const VideoFrame& picture) {
    requireBgra(picture);
    State& state = *m_state;
    if (picture.width != state.width || picture.height != state.height) throw MediaFailure(Writing, "GIF");
    const auto rowOf = [&](int y) { return picture.planes[0] + size_t(y) * size_t(picture.strides[0]); };
    const auto hasDrifted = [&](const uint8_t* bgra, const uint8_t* drawn) {
        return std::abs(bgra[2] - drawn[0]) > redrawThreshold || std::abs(bgra[1] - drawn[1]) > redrawThreshold ||
               std::abs(bgra[0] - drawn[2]) > redrawThreshold;
    };
    const int bands = state.bandCount();
    // When most of the picture moves (a pan, a cut), keeping the few pixels that barely changed
    // only scatters stale indices through the new picture: worse to look at and to compress.
    bool isRedrawn = state.isFirst;
    if (!isRedrawn) {
        std::vector<size_t> drifted(size_t(bands), 0);
        forEachBand(bands, [&](int band) {
            const auto [first, end] = state.band(band);
            size_t count = 0;
            for (int y = first; y < end; ++y) {
                const uint8_t* from = rowOf(y);
                const uint8_t* drawn = &state.drawnFrom[size_t(y) * size_t(state.width) * 3];
                for (int x = 0; x < state.width; ++x, from += 4, drawn += 3) count += hasDrifted(from, drawn);
            }
            drifted[size_t(band)] = count;
        });
        size_t total = 0;
        for (const size_t count : drifted) total += count;
        isRedrawn = total * 3 > state.indices.size();
    }
    forEachBand(bands, [&](int band) {
        const auto [first, end] = state.band(band);
        NearestColour& nearest = *state.nearest[size_t(band)];
        for (int y = first; y < end; ++y) {
            const uint8_t* from = rowOf(y);
            const size_t row = size_t(y) * size_t(state.width);
            for (int x = 0; x < state.width; ++x, from += 4) {
                uint8_t* drawn = &state.drawnFrom[(row + size_t(x)) * 3];
                if (!isRedrawn && !hasDrifted(from, drawn)) continue;
                const int red = from[2], green = from[1], blue = from[0];
                drawn[0] = uint8_t(red);
                drawn[1] = uint8_t(green);
                drawn[2] = uint8_t(blue);
                state.indices[row + size_t(x)] = nearest.find(red, green, blue);
            }
        }
    });
    state.isFirst = false;
    return state.indices;
}

}  // namespace quarrix
