// The private side of the picture layer: libvips start-up, the state behind a Bitmap, and the
// single place where libvips errors become ImageFailure.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <vips/vips8>

#include "platform/image/bitmap.h"
#include "platform/image/image_codec.h"
#include "platform/image/image_failure.h"

namespace quarrix::image {

struct Bitmap::State {
    // Guarded by `lock`: a streamed picture is swapped for its decoded copy the first time an
    // operation needs to read it twice or out of order.
    mutable std::mutex lock;
    mutable vips::VImage image;
    mutable bool isStreamed = false;
    // The file the pixels came from (kept through every operation, to name it in errors), and
    // whether they are still exactly that file's upright decode, so a resize may go back to the
    // file and let the decoder shrink while loading.
    std::filesystem::path source;
    std::optional<Codec> sourceCodec;
    bool isUntouchedDecode = false;
    // Whether the stacked pictures are a document's pages rather than an animation's frames.
    bool isPaged = false;
    Bitmap::LeftOut leftOut = Bitmap::LeftOut::Nothing;
};

// Starts libvips once per process (thread count, cache, warnings); every entry point calls it.
void ensureRuntime();

// How the pixels of a new Bitmap can be read.
enum class Access { Streamed, Random };
// The file a Bitmap's pixels come from, if any.
struct Origin {
    std::filesystem::path source;
    std::optional<Codec> codec;
    bool isUntouchedDecode = false;
    bool isPaged = false;
    Bitmap::LeftOut leftOut = Bitmap::LeftOut::Nothing;
};

Bitmap makeBitmap(vips::VImage image, Access access, Origin origin = {});
// The access of the pictures made from `bitmap`: a pipeline over a streamed picture streams.
Access accessOf(const Bitmap& bitmap);
// The origin of a picture made from `bitmap`: the same file, no longer its untouched decode.
Origin derivedOrigin(const Bitmap& bitmap);
// The picture for operations that read pixels more than once or not top to bottom.
vips::VImage randomAccessImage(const Bitmap& bitmap);
// The picture for one top-to-bottom pass.
vips::VImage streamImage(const Bitmap& bitmap);

// An animation is held as one picture of its frames stacked top to bottom, each "page-height"
// rows tall, with its timing ("delay", "loop") carried along; so are a TIFF's pages, without
// timing. A still picture is one frame. The helpers below call every stacked picture a frame.
int frameHeight(const vips::VImage& image);
int frameCount(const vips::VImage& image);
// The picture with `work` applied to each frame on its own (a turn or a resize must not blend
// or swap neighbouring frames), stacked again with the same timing. A still picture is simply
// passed to `work`.
vips::VImage eachFrame(const vips::VImage& image, const std::function<vips::VImage(const vips::VImage&)>& work);
// The first frame alone, for formats that hold one picture.
vips::VImage firstFrame(const vips::VImage& image);

// The kind of a libvips failure while working on `picture`: Unreadable when the picture's pixels
// come from a file that does not decode to the end (pixels are decoded lazily, so a truncated
// file shows its damage only in the step that pulls them, whatever that step is), else `kind`.
// Asked of the source file itself, not of libvips' message: that message buffer is shared by all
// threads and may hold another worker's error.
ImageFailure::Kind failureKind(ImageFailure::Kind kind, const Bitmap* picture);

// The library's words about a failure, taken off libvips' buffer.
std::string takeVipsMessage(const vips::VError& error);

// Runs `work`, turning any libvips failure into an ImageFailure of `kind`, or Unreadable when
// `picture` turns out to come from a damaged file (see failureKind).
template <typename Work>
auto guarded(ImageFailure::Kind kind, Work&& work, const Bitmap* picture = nullptr) -> decltype(work()) {
    ensureRuntime();
    try {
        return work();
    } catch (const vips::VError& error) {
        std::string message = takeVipsMessage(error);
        throw ImageFailure(failureKind(kind, picture), message);
    }
}

}  // namespace quarrix::image
