// The picture file formats this layer reads and writes, and what the machine can really encode.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quarrix::image {

enum class Codec { Png, Jpeg, Heif, WebP, Tiff, Gif, Bmp };

// The format of a file judged by its first bytes, whatever its name says; none for anything else
// (including formats libvips could open through ImageMagick: those are not pictures we accept).
std::optional<Codec> sniffCodec(const std::filesystem::path& file);
// The same test on the first bytes of a picture held in memory.
std::optional<Codec> sniffCodec(std::string_view head);

// Whether the codec's encoder works on this machine, found once per process and codec by encoding
// a tiny picture (a library can be present without, say, its HEVC encoder).
bool canEncode(Codec codec);
// The codecs that canEncode, in the order of Codec.
std::vector<Codec> encodableCodecs();

}  // namespace quarrix::image
