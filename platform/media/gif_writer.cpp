#include "platform/media/gif_writer.h"

#include "platform/media/media_failure.h"

extern "C" {
#include <cgif.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <array>
#include <initializer_list>
#include <unordered_set>

namespace quarrix {

namespace {

constexpr auto Writing = MediaFailure::Kind::WriteFailed;

// The string table of a GIF LZW coder: codes for (prefix code, symbol) pairs, at most 4096 of
// them before it starts over. Open addressing over four times as many slots, and a generation
// count so that starting over costs nothing: the coder starts over every few thousand symbols.
class LzwTable {
public:
    LzwTable() : m_slots(slotCount) {}

    // The code of `key` (prefix << 8 | symbol), or -1.
    int find(uint32_t key) const {
        size_t slot = (key * 2654435761u) >> (32 - slotBits);
        for (;; slot = (slot + 1) & (slotCount - 1)) {
            const Slot& entry = m_slots[slot];
            if (entry.generation != m_generation) return -1;
            if (entry.key == key) return entry.code;
        }
    }

    // Gives `key`, which the table does not hold, the code `code`.
    void add(uint32_t key, uint16_t code) {
        size_t slot = (key * 2654435761u) >> (32 - slotBits);
        while (m_slots[slot].generation == m_generation) slot = (slot + 1) & (slotCount - 1);
        m_slots[slot] = Slot{key, code, m_generation};
    }

    void clear() {
        if (++m_generation == 0) {  // wrapped: stale slots could pass for current ones
            std::fill(m_slots.begin(), m_slots.end(), Slot{});
            m_generation = 1;
        }
    }

private:
    static constexpr int slotBits = 14;
    static constexpr size_t slotCount = size_t(1) << slotBits;
    struct Slot {
        uint32_t key = 0;
        uint16_t code = 0;
        uint16_t generation = 0;
    };
    std::vector<Slot> m_slots;
    uint16_t m_generation = 1;
};

// Roughly how many bits GIF's LZW spends on `symbols` (8-bit symbols, codes widening from 9 to
// 12 bits, the table starting over when full). Only used to compare two ways of storing a frame.
size_t lzwBits(const std::vector<uint8_t>& symbols) {
    if (symbols.empty()) return 0;
    constexpr int firstCode = 258;  // after the 256 symbols, the clear code and the end code
    thread_local LzwTable table;
    table.clear();
    int next = firstCode;
    int width = 9;
    size_t bits = 0;
    uint32_t prefix = symbols[0];
    for (size_t i = 1; i < symbols.size(); ++i) {
        const uint32_t key = prefix << 8 | symbols[i];
        if (const int found = table.find(key); found >= 0) {
            prefix = uint32_t(found);
            continue;
        }
        bits += size_t(width);
        if (next == 4096) {
            table.clear();
            bits += 12;  // the clear code
            next = firstCode;
            width = 9;
        } else {
            table.add(key, uint16_t(next++));
            if (next > (1 << width) && width < 12) ++width;
        }
        prefix = symbols[i];
    }
    return bits + size_t(width);
}

// Windows of at least this many pixels are measured on two threads.
constexpr size_t parallelWindow = 16384;

// Whether storing `marked` (the pixels a frame shares with the one before made transparent)
// rather than `plain` makes the frame smaller, over the rectangle where `before` and `now` (what
// each pixel shows) differ. It does when they form areas (a still background); when nearly
// everything moves (a pan), the few scattered pixels that happen to match only break up the
// runs of the real colours.
template <typename Shown>
bool markingHelps(const std::vector<uint8_t>& plain, const std::vector<uint8_t>& marked, const std::vector<Shown>& before,
                  const std::vector<Shown>& now, int width, int height) {
    int top = height, bottom = -1, left = width, right = -1;
    for (int y = 0; y < height; ++y) {
        const size_t row = size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            if (before[row + size_t(x)] == now[row + size_t(x)]) continue;
            top = std::min(top, y);
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    if (bottom < 0) return true;  // nothing changed
    std::vector<uint8_t> plainWindow, markedWindow;
    for (int y = top; y <= bottom; ++y) {
        const size_t row = size_t(y) * size_t(width);
        plainWindow.insert(plainWindow.end(), plain.begin() + ptrdiff_t(row + size_t(left)),
                           plain.begin() + ptrdiff_t(row + size_t(right) + 1));
        markedWindow.insert(markedWindow.end(), marked.begin() + ptrdiff_t(row + size_t(left)),
                            marked.begin() + ptrdiff_t(row + size_t(right) + 1));
    }
    // Large windows are measured both ways at once: the choice is on the path of every frame.
    if (plainWindow.size() < parallelWindow) return lzwBits(markedWindow) < lzwBits(plainWindow);
    auto markedBits = std::async(std::launch::async, [&markedWindow] { return lzwBits(markedWindow); });
    const size_t plainBits = lzwBits(plainWindow);
    return markedBits.get() < plainBits;
}

// The same choice for frames of one shared palette, where a pixel shows what its index says.
bool transparencyHelps(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, int width, int height) {
    std::vector<uint8_t> marked = now;
    for (size_t i = 0; i < now.size(); ++i)
        if (before[i] == now[i]) marked[i] = uint8_t(gifPaletteSize);
    return markingHelps(now, marked, before, now, width, height);
}

// cgif writes with stdio and keeps no errno of its own: cleared before each call, errno then
// tells a full disk from cgif's own trouble.
std::optional<std::string> systemReason(int code) {
    const bool isFileError = code == CGIF_EWRITE || code == CGIF_ECLOSE || code == CGIF_EOPEN;
    if (!isFileError || errno == 0) return std::nullopt;
    return std::string(std::strerror(errno));
}

std::string cgifText(int code) {
    switch (code) {
    case CGIF_EWRITE: return "the GIF couldn’t be written";
    case CGIF_EALLOC: return "out of memory";
    case CGIF_ECLOSE: return "the GIF couldn’t be closed";
    case CGIF_EOPEN: return "the GIF couldn’t be created";
    default: return "GIF";
    }
}

// The failure for cgif's `code`: refused by the system when creating, writing or closing the
// file failed with a reason of its own.
MediaFailure fileFailure(int code) {
    auto reason = systemReason(code);
    const auto kind = reason ? MediaFailure::Kind::WriteRefused : Writing;
    return MediaFailure(kind, cgifText(code), std::move(reason));
}

// A colour none of `palettes` holds, for the see-through entry: the writer compares frames by the
// colours their indices stand for, so that entry must not pass for a real colour.
std::array<uint8_t, 3> unusedColour(std::initializer_list<const GifPalette*> palettes) {
    std::unordered_set<uint32_t> used;
    for (const GifPalette* palette : palettes)
        if (palette)
            for (size_t i = 0; i + 2 < palette->size(); i += 3)
                used.insert(uint32_t((*palette)[i]) << 16 | uint32_t((*palette)[i + 1]) << 8 | (*palette)[i + 2]);
    uint32_t colour = 0;
    while (used.count(colour)) ++colour;  // at most 2 × 255 colours are taken
    return {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
}

// What a pixel shows: its colour with a top bit marking it drawn, or 0 when it is see-through.
constexpr uint32_t drawn = 1u << 24;

bool isValidPalette(const GifPalette& palette) {
    return palette.size() % 3 == 0 && palette.size() <= size_t(gifPaletteSize) * 3;
}

}  // namespace

struct GifWriter::State {
    CGIF* gif = nullptr;
    int width = 0;
    int height = 0;
    size_t colours = 0;
    std::vector<uint8_t> previous;  // the indices of the frame added last
    // For frames with see-through pixels: the shared palette (without its see-through entry),
    // what the frame added last shows, and that frame's own palette.
    bool isSeeThrough = false;
    GifPalette palette;
    std::vector<uint32_t> previousShown;
    GifPalette previousPalette;

    ~State() {
        if (gif) cgif_close(gif);  // an abandoned file: only the memory matters now
    }
};

namespace {

// cgif's view of a palette with the see-through entry after its colours.
GifPalette withClearEntry(const GifPalette& palette, const std::array<uint8_t, 3>& clear) {
    GifPalette table = palette;
    table.insert(table.end(), clear.begin(), clear.end());
    return table;
}

CGIF* openGif(const std::filesystem::path& path, int width, int height, const GifPalette& table, int playCount) {
    const std::string name = path.string();
    CGIF_Config config{};
    config.path = name.c_str();
    config.attrFlags = CGIF_ATTR_IS_ANIMATED;
    if (table.empty()) config.attrFlags |= CGIF_ATTR_NO_GLOBAL_TABLE;
    config.pGlobalPalette = const_cast<uint8_t*>(table.data());  // copied by cgif
    config.numGlobalPaletteEntries = uint16_t(table.size() / 3);
    config.width = uint16_t(width);
    config.height = uint16_t(height);
    // The loop count of the file says how often the animation repeats after its first showing.
    if (playCount == 1) config.attrFlags |= CGIF_ATTR_NO_LOOP;
    config.numLoops = playCount <= 0 ? CGIF_INFINITE_LOOP : uint16_t(std::min(playCount - 1, 65535));
    return cgif_newgif(&config);
}

}  // namespace

GifWriter::GifWriter(const std::filesystem::path& path, int width, int height, const GifPalette& palette)
    : m_state(std::make_unique<State>()) {
    if (width < 1 || height < 1 || width > 65535 || height > 65535 || palette.empty() || !isValidPalette(palette))
        throw MediaFailure(Writing, "GIF");
    m_state->colours = palette.size() / 3;
    errno = 0;
    m_state->gif = openGif(path, width, height, palette, 0);
    if (!m_state->gif) throw fileFailure(CGIF_EOPEN);
    m_state->width = width;
    m_state->height = height;
}

GifWriter::GifWriter(const std::filesystem::path& path, int width, int height, const GifPalette& palette,
                     int playCount)
    : m_state(std::make_unique<State>()) {
    if (width < 1 || height < 1 || width > 65535 || height > 65535 || !isValidPalette(palette))
        throw MediaFailure(Writing, "GIF");
    m_state->isSeeThrough = true;
    m_state->palette = palette;
    const GifPalette table = palette.empty() ? GifPalette{} : withClearEntry(palette, unusedColour({&palette}));
    errno = 0;
    m_state->gif = openGif(path, width, height, table, playCount);
    if (!m_state->gif) throw fileFailure(CGIF_EOPEN);
    m_state->width = width;
    m_state->height = height;
}

GifWriter::~GifWriter() = default;

bool GifWriter::keepsUnchangedSeeThrough(const std::vector<uint8_t>& previous, const std::vector<uint8_t>& indices,
                                         int width, int height) {
    if (previous.empty()) return false;
    if (width < 1 || height < 1 || previous.size() != indices.size() || indices.size() != size_t(width) * size_t(height))
        throw MediaFailure(Writing, "GIF");
    return transparencyHelps(previous, indices, width, height);
}

void GifWriter::add(const std::vector<uint8_t>& indices, int delay) {
    const State& state = *m_state;
    const bool isSameSize = state.previous.size() == indices.size();
    add(indices, delay,
        isSameSize && keepsUnchangedSeeThrough(state.previous, indices, state.width, state.height));
}

void GifWriter::add(const std::vector<uint8_t>& indices, int delay, bool unchangedSeeThrough) {
    State& state = *m_state;
    const size_t colours = state.colours;
    if (!state.gif || indices.size() != size_t(state.width) * size_t(state.height) ||
        std::any_of(indices.begin(), indices.end(), [colours](uint8_t index) { return index >= colours; }))
        throw MediaFailure(Writing, "GIF");
    CGIF_FrameConfig frame{};
    // cgif reads the indices only (and copies them to compare the next frame with); its
    // interface just lacks the const.
    frame.pImageData = const_cast<uint8_t*>(indices.data());
    frame.genFlags = CGIF_FRAME_GEN_USE_DIFF_WINDOW;
    if (!state.previous.empty() && unchangedSeeThrough) frame.genFlags |= CGIF_FRAME_GEN_USE_TRANSPARENCY;
    frame.delay = uint16_t(std::clamp(delay, 1, 65535));
    errno = 0;
    if (const int added = cgif_addframe(state.gif, &frame); added != CGIF_OK)
        throw fileFailure(added);
    state.previous = indices;
}

void GifWriter::addSeeThrough(const std::vector<uint8_t>& indices, int delay, const GifPalette* ownPalette) {
    State& state = *m_state;
    const GifPalette& palette = ownPalette ? *ownPalette : state.palette;
    const size_t pixels = size_t(state.width) * size_t(state.height);
    const uint8_t clear = clearIndex(palette);
    if (!state.gif || !state.isSeeThrough || !isValidPalette(palette) || (!ownPalette && state.palette.empty()) ||
        indices.size() != pixels ||
        std::any_of(indices.begin(), indices.end(), [clear](uint8_t index) { return index > clear; }))
        throw MediaFailure(Writing, "GIF");

    std::vector<uint32_t> shown(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        const size_t at = size_t(indices[i]) * 3;
        shown[i] = indices[i] == clear ? 0 : drawn | uint32_t(palette[at]) << 16 | uint32_t(palette[at + 1]) << 8 | palette[at + 2];
    }

    CGIF_FrameConfig frame{};
    GifPalette table;
    if (ownPalette) {
        // Unlike any colour of this frame or the one before, which cgif compares it with.
        table = withClearEntry(*ownPalette, unusedColour({ownPalette, &state.previousPalette}));
        frame.attrFlags |= CGIF_FRAME_ATTR_USE_LOCAL_TABLE;
        frame.pLocalPalette = table.data();  // copied by cgif
        frame.numLocalPaletteEntries = uint16_t(table.size() / 3);
    }
    frame.transIndex = clear;
    frame.delay = uint16_t(std::clamp(delay, 1, 65535));
    std::vector<uint8_t> data = indices;
    const bool isFirst = state.previousShown.empty();
    bool uncovers = false;
    for (size_t i = 0; !isFirst && !uncovers && i < pixels; ++i) uncovers = state.previousShown[i] != 0 && shown[i] == 0;
    if (uncovers) {
        // Only clearing the frame before shows what lies beneath again; cgif then stores both
        // frames whole.
        frame.attrFlags |= CGIF_FRAME_ATTR_HAS_ALPHA;
    } else {
        frame.attrFlags |= CGIF_FRAME_ATTR_HAS_SET_TRANS;
        if (!isFirst) {
            frame.genFlags = CGIF_FRAME_GEN_USE_DIFF_WINDOW;
            // Pixels that show what they showed before may be left see-through: kept where that
            // compresses better.
            std::vector<uint8_t> marked = indices;
            for (size_t i = 0; i < pixels; ++i)
                if (shown[i] == state.previousShown[i]) marked[i] = clear;
            if (markingHelps(indices, marked, state.previousShown, shown, state.width, state.height))
                data = std::move(marked);
        }
    }
    frame.pImageData = data.data();
    errno = 0;
    if (const int added = cgif_addframe(state.gif, &frame); added != CGIF_OK)
        throw fileFailure(added);
    state.previousShown = std::move(shown);
    state.previousPalette = ownPalette ? *ownPalette : GifPalette{};
}

void GifWriter::finish() {
    CGIF* gif = m_state->gif;
    m_state->gif = nullptr;
    if (!gif) throw MediaFailure(Writing, "GIF");
    errno = 0;
    if (const int closed = cgif_close(gif); closed != CGIF_OK)
        throw fileFailure(closed);
}

}  // namespace quarrix
