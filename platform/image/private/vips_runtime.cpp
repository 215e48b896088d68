#include "platform/image/private/vips_runtime.h"

#include <algorithm>

#include "platform/image/image_decoder.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace quarrix::image {

namespace {

void ignoreMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// libvips decodes a large picture for random access into a file of its own in the temporary
// folder ("vips-<n>-<n>.v"), removed when its image is dropped. When two of its workers start
// such a decode together and the data turns out damaged, one image is never dropped, and its
// file would outlive the program. At exit no picture is in use any more: the ones this process
// still holds open are removed then.
void removeTemporaryImageFiles() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code ignored;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), ignored);
        const std::string name = target.filename().string();
        if (ignored || name.rfind("vips-", 0) != 0 || name.size() < 7 || name.compare(name.size() - 2, 2, ".v") != 0 ||
            !std::filesystem::equivalent(target.parent_path(), g_get_tmp_dir(), ignored))
            continue;
        std::filesystem::remove(target, ignored);
    }
}

}  // namespace

void ensureRuntime() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("quarrix") != 0) vips_error_exit("libvips failed to start");
        // Image jobs run one file per core (all cores but two), so one worker thread per picture
        // keeps the machine busy without files fighting over cores; few-core machines get two.
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        vips_concurrency_set(std::max(1, cores / std::max(2, cores - 2)));
        // Every file is new to us: caching operations would only hold decoded pixels longer.
        vips_cache_set_max(0);
        std::atexit(removeTemporaryImageFiles);
        // libvips reports damaged data as warnings on stderr; such files fail with our own
        // message instead (decoders are told to fail on errors), so the warnings are noise.
        g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                          ignoreMessage, nullptr);
    });
}

int frameHeight(const vips::VImage& image) {
    if (image.get_typeof(VIPS_META_PAGE_HEIGHT) == 0) return image.height();
    const int height = image.get_int(VIPS_META_PAGE_HEIGHT);
    // Only a height that divides the picture exactly describes frames.
    return height > 0 && height < image.height() && image.height() % height == 0 ? height : image.height();
}

int frameCount(const vips::VImage& image) { return image.height() / frameHeight(image); }

vips::VImage eachFrame(const vips::VImage& image, const std::function<vips::VImage(const vips::VImage&)>& work) {
    const int height = frameHeight(image);
    const int count = image.height() / height;
    if (count <= 1) return work(image);
    std::vector<vips::VImage> frames;
    frames.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index)
        frames.push_back(work(image.crop(0, index * height, image.width(), height)));
    // The first frame's fields (the timing among them) become the whole picture's.
    vips::VImage stacked = vips::VImage::arrayjoin(frames, vips::VImage::option()->set("across", 1)).copy();
    stacked.set(VIPS_META_PAGE_HEIGHT, frames.front().height());
    return stacked;
}

vips::VImage firstFrame(const vips::VImage& image) {
    if (frameCount(image) <= 1) return image;
    vips::VImage frame = image.crop(0, 0, image.width(), frameHeight(image)).copy();
    frame.remove(VIPS_META_PAGE_HEIGHT);
    frame.remove(VIPS_META_N_PAGES);
    return frame;
}

std::string takeVipsMessage(const vips::VError& error) {
    std::string message = error.what();
    vips_error_clear();
    return message;
}

ImageFailure::Kind failureKind(ImageFailure::Kind kind, const Bitmap* picture) {
    if (kind == ImageFailure::Kind::Unreadable || !picture || picture->isNull()) return kind;
    const auto& source = picture->state()->source;
    if (!source.empty() && !decodesCompletely(source)) return ImageFailure::Kind::Unreadable;
    return kind;
}

Bitmap makeBitmap(vips::VImage image, Access access, Origin origin) {
    auto state = std::make_shared<Bitmap::State>();
    state->image = std::move(image);
    state->isStreamed = access == Access::Streamed;
    state->source = std::move(origin.source);
    state->sourceCodec = origin.codec;
    state->isUntouchedDecode = origin.isUntouchedDecode;
    state->isPaged = origin.isPaged;
    state->leftOut = origin.leftOut;
    return Bitmap(std::move(state));
}

Origin derivedOrigin(const Bitmap& bitmap) {
    const auto& state = *bitmap.state();
    return Origin{state.source, state.sourceCodec, false, state.isPaged, state.leftOut};
}

Access accessOf(const Bitmap& bitmap) {
    const auto& state = *bitmap.state();
    std::lock_guard guard(state.lock);
    return state.isStreamed ? Access::Streamed : Access::Random;
}

vips::VImage randomAccessImage(const Bitmap& bitmap) {
    const auto& state = *bitmap.state();
    std::lock_guard guard(state.lock);
    if (state.isStreamed) {
        // A streamed decoder can be read once, top to bottom; keep the decoded pixels instead.
        state.image = state.image.copy_memory();
        state.isStreamed = false;
    }
    return state.image;
}

vips::VImage streamImage(const Bitmap& bitmap) {
    const auto& state = *bitmap.state();
    std::lock_guard guard(state.lock);
    return state.image;
}

}  // namespace quarrix::image
