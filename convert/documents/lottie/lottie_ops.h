// LottieOps: the engine of the Lottie tools. Stateless operations that recognise a Lottie
// animation, make it smaller without changing how it plays (unused assets, hidden layers and
// shapes, editor-only keys and names go; numbers are rounded; embedded pictures are re-encoded
// when that makes them smaller), pack a JSON animation into a .lottie archive and unpack an
// archive back into self-contained JSON files. Every JSON document the tools write goes through
// serialize(), a compact writer of our own that keeps the source's key order.
//
// Animations are read as generic JSON (booleans stay booleans; every number is treated as a
// double). Failures are thrown: ToolError::unreadable for a file that cannot be read or is not
// JSON, LottieError for archives and for JSON that is not an animation, ToolError::stopped when
// the job's control asks to stop between animations, and the write errors of fs and Staging.
#pragma once

#include "catalog/tool_options.h"
#include "convert/job/job_control.h"
#include "convert/job/output_planner.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix::LottieOps {

using Json = nlohmann::ordered_json;

// Decimal places kept by rounding: the option is clamped into this range.
inline constexpr int minimumPrecision = 0;
inline constexpr int maximumPrecision = 6;
// Colour components (0…1) and easing handles keep at least this many decimals whatever the
// precision: one decimal visibly shifts colours and the timing of motion.
inline constexpr int finePrecision = 3;
// Quality of re-encoded JPEG pictures.
inline constexpr double pictureQuality = 0.82;

// ---- Recognising and reading ----

// An object whose "layers" is an array and that has "fr", "op", "w" and "h" (of any type).
bool isLottie(const Json& value);
// A .lottie name (whatever it holds), or a file that parses as JSON passing isLottie.
bool isLottieFile(const std::filesystem::path& file);
// The parsed JSON of a file (top-level scalars allowed); none when it cannot be read or parsed.
std::optional<Json> readJson(const std::filesystem::path& file);
// The animation in a JSON file. Throws ToolError::unreadable or LottieError::notLottie.
Json readAnimation(const std::filesystem::path& file);
// JSON text parsed; none when it is not JSON or nests deeper than the engine walks.
std::optional<Json> parse(std::string_view text);

// ---- Optimising ----

// Optimises `source` (a JSON animation or a .lottie archive, by its extension) into
// `destination`, a new file. The control and progress reach the archive branch, which has one
// step per animation.
void optimize(const std::filesystem::path& source, const std::filesystem::path& destination,
              const ToolOptions& options, const JobControl* control = nullptr, const ProgressCallback& progress = {});
// The same for an animation already read from a JSON file.
void optimize(Json root, const std::filesystem::path& destination, const ToolOptions& options);

// The whole optimisation of one animation: meta, unused assets, pictures, cleaning, rounding.
Json optimized(Json root, const ToolOptions& options);
// Drops assets that no layer reachable from the root's layers references.
Json removeUnusedAssets(Json root);
// Whether any object in the tree has an "x" holding text (an expression).
bool hasExpressions(const Json& value);

struct CleanRules {
    bool stripNames = false;   // drop "nm" below the root
    bool keepIndexes = false;  // keep "mn" and "ix" (expressions address by them)
};
// Drops "mn"/"ix", false "hd", names when asked, hidden shapes, and hidden layers nothing
// depends on (parenting, mattes). `value` is treated as the root of the animation.
Json clean(Json value, const CleanRules& rules);
// Non-integral numbers rounded half away from zero to `precision` decimals (clamped to
// 0…6), colours and easing handles to at least finePrecision.
Json rounded(Json value, int precision);

// ---- Pictures ----

struct PictureSize {
    double width = 0;
    double height = 0;
};
struct Picture {
    std::string bytes;
    std::string mimeType;  // "image/png" or "image/jpeg"
};
// The picture re-encoded (PNG when it has see-through pixels, else JPEG), first scaled down to
// fit `maxSize` when it is over it by more than 5 %; none unless the result is strictly smaller
// or when the bytes are not a picture this build decodes.
std::optional<Picture> recompress(std::string_view bytes, std::optional<PictureSize> maxSize);
// Re-encodes the data-URI pictures of the root's assets in place, each within twice its size.
void recompressEmbeddedPictures(Json& root);

// The picture bytes of an asset whose "p" is an image data URI in valid base64; none otherwise.
std::optional<std::string> embeddedPicture(const Json& asset);

// Strict standard base64 (padding required, no line breaks); none for anything else.
std::optional<std::string> decodeBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);
// The MIME type for a picture file name in an archive, and the file extension for a data URI.
std::string mimeTypeForName(std::string_view fileName);
std::string extensionForDataUri(std::string_view dataUri);

// ---- Writing ----

// Compact JSON text: no white space, integers without a decimal point, other numbers in their
// shortest round-trip form, NaN and infinities as 0, keys in the value's own order.
std::string serialize(const Json& value);
void write(const Json& value, std::string& buffer);
void writeString(std::string_view text, std::string& buffer);

// ---- .lottie archives ----

// Packs a JSON animation into a new .lottie archive at `destination`: manifest.json,
// animations/<id>.json and images/ with every embedded picture as its own file.
void pack(const std::filesystem::path& source, const std::filesystem::path& destination);
void pack(Json root, std::string_view sourceName, const std::filesystem::path& destination);
// Writes every animation of the archive as a JSON file with its pictures inlined, named after
// `base` (and " – " plus the animation's name when there are several), reserving each name
// through `planner`. Returns the files in animation order.
std::vector<std::filesystem::path> unpack(const std::filesystem::path& source, const std::filesystem::path& outputFolder,
                                          std::string_view base, OutputPlanner& planner,
                                          const JobControl* control = nullptr, const ProgressCallback& progress = {});

// Letters, marks and digits of any script, "-" and "_" kept, everything else "_"; never empty.
std::string animationID(std::string_view name);
// A file name for a picture: slashes, colons and ".." replaced, dots and spaces trimmed, at most
// 100 characters; `fallback` when nothing is left.
std::string safeFileName(std::optional<std::string_view> name, std::string_view fallback);

}  // namespace quarrix::LottieOps
