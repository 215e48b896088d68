// libFuzzer entry: the metadata removal rewrites JPEG, PNG, GIF and WebP files byte by byte, so it must survive
// any bytes, and whatever it returns must parse again to the same bytes.
#include "platform/image/private/container_rewrite.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarrix::image;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto png = pngWithoutMetadata(input, {})) {
        if (pngWithoutMetadata(*png, {}) != png) std::abort();
        (void)pngWithoutMetadata(input, "Exif block");
    }
    if (const auto jpeg = jpegWithoutMetadata(input, {})) {
        if (jpegWithoutMetadata(*jpeg, {}) != jpeg) std::abort();
        (void)jpegWithoutMetadata(input, "Exif block");
    }
    if (const auto gif = gifWithoutMetadata(input)) {
        if (gifWithoutMetadata(*gif) != gif) std::abort();
    }
    (void)webpWithBareExif(std::string(input));
    return 0;
}
