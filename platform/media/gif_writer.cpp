#include "platform/media/gif_writer.h"
#include "platform/free_with.h"

#include "platform/media/media_failure.h"

extern "C" {
#include <cgif.h>
#include <libimagequant.h>
}

#include <omp.h>

#include <algorithm>
#include <string>

namespace quarrix {

namespace {

constexpr auto Writing = MediaFailure::Kind::WriteFailed;

using QuantizerSettings = std::unique_ptr<liq_attr, FreeWith<liq_attr_destroy>>;
using QuantizerImage = std::unique_ptr<liq_image, FreeWith<liq_image_destroy>>;
using QuantizerResult = std::unique_ptr<liq_result, FreeWith<liq_result_destroy>>;

// One palette entry stays free: the encoder marks pixels that did not change since the previous
// frame with a transparent index, which keeps still backgrounds almost free.
constexpr int maxColours = 255;
// Measured on video frames against the frames before colour reduction: speed 8 with half-strength
// dithering keeps a mean SSIM at or above that of a two-pass global palette at under half the
// work of the quantizer's default (speed 4, full dithering), and full dithering mostly adds noise
// that changes from frame to frame.
constexpr int quantizerSpeed = 8;
constexpr float ditheringLevel = 0.5f;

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

PalettedPicture quantizeForGif(const VideoFrame& picture) {
    // The quantizer would spread each picture over every core; callers reduce several pictures
    // at once instead, which scales better than many small parallel regions fighting for cores.
    omp_set_num_threads(1);
    if (picture.format != PixelFormat::Bgra || picture.width < 1 || picture.height < 1)
        throw MediaFailure(Writing, "unsupported picture");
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
    QuantizerSettings settings(liq_attr_create());
    if (!settings) throw MediaFailure(Writing, "out of memory");
    liq_set_max_colors(settings.get(), maxColours);
    liq_set_speed(settings.get(), quantizerSpeed);
    QuantizerImage image(liq_image_create_rgba(settings.get(), rgba.data(), picture.width, picture.height, 0));
    if (!image) throw MediaFailure(Writing, "out of memory");
    liq_result* quantized = nullptr;
    if (liq_image_quantize(image.get(), settings.get(), &quantized) != LIQ_OK || !quantized)
        throw MediaFailure(Writing, "the colours couldn’t be reduced");
    QuantizerResult result(quantized);
    liq_set_dithering_level(result.get(), ditheringLevel);

    PalettedPicture paletted;
    paletted.width = picture.width;
    paletted.height = picture.height;
    paletted.indices.resize(width * height);
    if (liq_write_remapped_image(result.get(), image.get(), paletted.indices.data(), paletted.indices.size()) != LIQ_OK)
        throw MediaFailure(Writing, "the colours couldn’t be reduced");
    const liq_palette* palette = liq_get_palette(result.get());
    paletted.palette.reserve(size_t(palette->count) * 3);
    for (unsigned i = 0; i < palette->count; ++i) {
        paletted.palette.push_back(palette->entries[i].r);
        paletted.palette.push_back(palette->entries[i].g);
        paletted.palette.push_back(palette->entries[i].b);
    }
    return paletted;
}

struct GifWriter::State {
    CGIF* gif = nullptr;
    int width = 0;
    int height = 0;

    ~State() {
        if (gif) cgif_close(gif);  // an abandoned file: only the memory matters now
    }
};

GifWriter::GifWriter(const std::filesystem::path& path, int width, int height) : m_state(std::make_unique<State>()) {
    if (width < 1 || height < 1 || width > 65535 || height > 65535) throw MediaFailure(Writing, "GIF");
    const std::string name = path.string();
    CGIF_Config config{};
    config.path = name.c_str();
    config.attrFlags = CGIF_ATTR_IS_ANIMATED | CGIF_ATTR_NO_GLOBAL_TABLE;
    config.width = uint16_t(width);
    config.height = uint16_t(height);
    config.numLoops = CGIF_INFINITE_LOOP;
    m_state->gif = cgif_newgif(&config);
    if (!m_state->gif) throw MediaFailure(Writing, cgifText(CGIF_EOPEN));
    m_state->width = width;
    m_state->height = height;
}

GifWriter::~GifWriter() = default;

void GifWriter::add(const PalettedPicture& picture, int delay) {
    State& state = *m_state;
    if (!state.gif || picture.width != state.width || picture.height != state.height ||
        picture.indices.size() != size_t(state.width) * size_t(state.height) || picture.palette.empty() ||
        picture.palette.size() > maxColours * 3 || picture.palette.size() % 3 != 0)
        throw MediaFailure(Writing, "GIF");
    CGIF_FrameConfig frame{};
    // cgif reads both buffers only; its interface just lacks the const.
    frame.pLocalPalette = const_cast<uint8_t*>(picture.palette.data());
    frame.pImageData = const_cast<uint8_t*>(picture.indices.data());
    frame.numLocalPaletteEntries = uint16_t(picture.palette.size() / 3);
    frame.attrFlags = CGIF_FRAME_ATTR_USE_LOCAL_TABLE;
    frame.genFlags = CGIF_FRAME_GEN_USE_TRANSPARENCY | CGIF_FRAME_GEN_USE_DIFF_WINDOW;
    frame.delay = uint16_t(std::clamp(delay, 1, 65535));
    if (const int added = cgif_addframe(state.gif, &frame); added != CGIF_OK) throw MediaFailure(Writing, cgifText(added));
}

void GifWriter::finish() {
    CGIF* gif = m_state->gif;
    m_state->gif = nullptr;
    if (!gif) throw MediaFailure(Writing, "GIF");
    if (const int closed = cgif_close(gif); closed != CGIF_OK) throw MediaFailure(Writing, cgifText(closed));
}

}  // namespace quarrix
