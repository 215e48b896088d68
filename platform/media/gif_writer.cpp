#include "platform/media/gif_writer.h"

#include "platform/media/media_failure.h"

extern "C" {
#include <cgif.h>
}

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

namespace quarrix {

namespace {

constexpr auto Writing = MediaFailure::Kind::WriteFailed;

// Roughly how many bits GIF's LZW spends on `symbols` (8-bit symbols, codes widening from 9 to
// 12 bits, the table starting over when full). Only used to compare two ways of storing a frame.
size_t lzwBits(const std::vector<uint8_t>& symbols) {
    if (symbols.empty()) return 0;
    constexpr int firstCode = 258;  // after the 256 symbols, the clear code and the end code
    std::unordered_map<uint32_t, uint16_t> table;
    table.reserve(4096);
    int next = firstCode;
    int width = 9;
    size_t bits = 0;
    uint32_t prefix = symbols[0];
    for (size_t i = 1; i < symbols.size(); ++i) {
        const uint32_t key = prefix << 8 | symbols[i];
        if (const auto found = table.find(key); found != table.end()) {
            prefix = found->second;
            continue;
        }
        bits += size_t(width);
        if (next == 4096) {
            table.clear();
            bits += 12;  // the clear code
            next = firstCode;
            width = 9;
        } else {
            table.emplace(key, uint16_t(next++));
            if (next > (1 << width) && width < 12) ++width;
        }
        prefix = symbols[i];
    }
    return bits + size_t(width);
}

// Whether marking the pixels a frame shares with the one before as transparent makes it
// smaller. It does when they form areas (a still background); when nearly everything moves (a
// pan), the few scattered pixels that happen to match only break up the runs of the real colours.
bool transparencyHelps(const std::vector<uint8_t>& before, const std::vector<uint8_t>& now, int width, int height) {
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
    std::vector<uint8_t> opaque, marked;
    for (int y = top; y <= bottom; ++y) {
        const size_t row = size_t(y) * size_t(width);
        for (int x = left; x <= right; ++x) {
            const size_t at = row + size_t(x);
            opaque.push_back(now[at]);
            marked.push_back(before[at] == now[at] ? uint8_t(gifPaletteSize) : now[at]);
        }
    }
    return lzwBits(marked) < lzwBits(opaque);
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

}  // namespace

struct GifWriter::State {
    CGIF* gif = nullptr;
    int width = 0;
    int height = 0;
    size_t colours = 0;
    std::vector<uint8_t> previous;  // the indices of the frame added last

    ~State() {
        if (gif) cgif_close(gif);  // an abandoned file: only the memory matters now
    }
};

GifWriter::GifWriter(const std::filesystem::path& path, int width, int height, const GifPalette& palette)
    : m_state(std::make_unique<State>()) {
    if (width < 1 || height < 1 || width > 65535 || height > 65535 || palette.empty() || palette.size() % 3 != 0 ||
        palette.size() > size_t(gifPaletteSize) * 3)
        throw MediaFailure(Writing, "GIF");
    m_state->colours = palette.size() / 3;
    const std::string name = path.string();
    CGIF_Config config{};
    config.path = name.c_str();
    config.attrFlags = CGIF_ATTR_IS_ANIMATED;
    config.pGlobalPalette = const_cast<uint8_t*>(palette.data());  // copied by cgif
    config.numGlobalPaletteEntries = uint16_t(palette.size() / 3);
    config.width = uint16_t(width);
    config.height = uint16_t(height);
    config.numLoops = CGIF_INFINITE_LOOP;
    errno = 0;
    m_state->gif = cgif_newgif(&config);
    if (!m_state->gif) throw MediaFailure(Writing, cgifText(CGIF_EOPEN), systemReason(CGIF_EOPEN));
    m_state->width = width;
    m_state->height = height;
}

GifWriter::~GifWriter() = default;

void GifWriter::add(const std::vector<uint8_t>& indices, int delay) {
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
    if (!state.previous.empty() && transparencyHelps(state.previous, indices, state.width, state.height))
        frame.genFlags |= CGIF_FRAME_GEN_USE_TRANSPARENCY;
    frame.delay = uint16_t(std::clamp(delay, 1, 65535));
    errno = 0;
    if (const int added = cgif_addframe(state.gif, &frame); added != CGIF_OK)
        throw MediaFailure(Writing, cgifText(added), systemReason(added));
    state.previous = indices;
}

void GifWriter::finish() {
    CGIF* gif = m_state->gif;
    m_state->gif = nullptr;
    if (!gif) throw MediaFailure(Writing, "GIF");
    errno = 0;
    if (const int closed = cgif_close(gif); closed != CGIF_OK)
        throw MediaFailure(Writing, cgifText(closed), systemReason(closed));
}

}  // namespace quarrix
