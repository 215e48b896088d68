// The fifteen enumerations of the options record: every setting that is not a number, a flag or
// a path. Each case has a raw value (its stored and linked name, case-sensitive), a title the
// interface shows, and for some a value the engines need (extension, degrees, page size, pixel
// limit). Raw values are what stored options hold, so they must never change.
//
// Generic access works for every option enumeration:
//   rawValue(ImageFormat::Jpg) == "jpg";  title(VideoCodec::Hevc) == "HEVC";
//   fromRawValue<VideoPreset>("high");    allCases<AudioFormat>()
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quarrix {

enum class ImageFormat { Png, Jpg, Heic, Webp, Tiff, Gif, Bmp };
enum class VectorDetail { Low, Medium, High };
enum class SVGExportFormat { Png, Pdf };
enum class BackgroundFill { Transparent, White, Black };
enum class ResizeMode { LongestSide, Width, Height, Percent };
enum class TransformAction { RotateLeft, RotateRight, Rotate180, FlipHorizontal, FlipVertical };
enum class PDFPageSize { FitImage, A4, Letter };
enum class VideoPreset { Smaller, Balanced, High, Custom };
enum class VideoResolution { Original, P2160, P1080, P720, P480 };
enum class VideoCodec { H264, Hevc };
enum class AudioFormat { Mp3, M4a, Wav, Aiff, Flac };
enum class AudioVideoPicture { CoverArt, ChosenImage, None };
enum class AppTheme { Classic, Pearl, Espresso, Graphite, Mist };
enum class AppAppearance { System, Light, Dark };
enum class OutputLocation { NextToOriginal, Subfolder, Custom };

template <class E>
struct OptionCase {
    E value;
    std::string_view rawValue;
    std::string_view title;
};

template <class E>
inline constexpr bool isOptionEnum =
    std::is_same_v<E, ImageFormat> || std::is_same_v<E, VectorDetail> || std::is_same_v<E, SVGExportFormat> ||
    std::is_same_v<E, BackgroundFill> || std::is_same_v<E, ResizeMode> || std::is_same_v<E, TransformAction> ||
    std::is_same_v<E, PDFPageSize> || std::is_same_v<E, VideoPreset> || std::is_same_v<E, VideoResolution> ||
    std::is_same_v<E, VideoCodec> || std::is_same_v<E, AudioFormat> || std::is_same_v<E, AudioVideoPicture> ||
    std::is_same_v<E, AppTheme> || std::is_same_v<E, AppAppearance> || std::is_same_v<E, OutputLocation>;

template <class E>
concept OptionEnum = isOptionEnum<E>;

// The table of one enumeration, in declaration order (defined for each of the fifteen).
template <OptionEnum E>
std::span<const OptionCase<E>> optionCases();

#define QUARRIX_DECLARE_OPTION_CASES(Type) \
    template <>                           \
    std::span<const OptionCase<Type>> optionCases<Type>();
QUARRIX_DECLARE_OPTION_CASES(ImageFormat)
QUARRIX_DECLARE_OPTION_CASES(VectorDetail)
QUARRIX_DECLARE_OPTION_CASES(SVGExportFormat)
QUARRIX_DECLARE_OPTION_CASES(BackgroundFill)
QUARRIX_DECLARE_OPTION_CASES(ResizeMode)
QUARRIX_DECLARE_OPTION_CASES(TransformAction)
QUARRIX_DECLARE_OPTION_CASES(PDFPageSize)
QUARRIX_DECLARE_OPTION_CASES(VideoPreset)
QUARRIX_DECLARE_OPTION_CASES(VideoResolution)
QUARRIX_DECLARE_OPTION_CASES(VideoCodec)
QUARRIX_DECLARE_OPTION_CASES(AudioFormat)
QUARRIX_DECLARE_OPTION_CASES(AudioVideoPicture)
QUARRIX_DECLARE_OPTION_CASES(AppTheme)
QUARRIX_DECLARE_OPTION_CASES(AppAppearance)
QUARRIX_DECLARE_OPTION_CASES(OutputLocation)
#undef QUARRIX_DECLARE_OPTION_CASES

template <OptionEnum E>
std::string_view rawValue(E value) {
    return optionCases<E>()[static_cast<std::size_t>(value)].rawValue;
}

template <OptionEnum E>
std::string_view title(E value) {
    return optionCases<E>()[static_cast<std::size_t>(value)].title;
}

// Exactly the raw values; the same word in other letter case gives nothing.
template <OptionEnum E>
std::optional<E> fromRawValue(std::string_view text) {
    for (const auto& entry : optionCases<E>())
        if (entry.rawValue == text) return entry.value;
    return std::nullopt;
}

template <OptionEnum E>
const std::vector<E>& allCases() {
    static const std::vector<E> cases = [] {
        std::vector<E> result;
        for (const auto& entry : optionCases<E>()) result.push_back(entry.value);
        return result;
    }();
    return cases;
}

// ImageFormat ------------------------------------------------------------------------------------

// The extension written for the format, equal to its raw value ("jpg").
std::string_view fileExtension(ImageFormat format);
// The file type of the format ("image/jpeg").
std::string_view mimeType(ImageFormat format);
bool supportsAlpha(ImageFormat format);
// Whether a lossy quality setting applies.
bool supportsQuality(ImageFormat format);
// The format of a file from its name: "a.JPEG" and "a.jpg" are Jpg, "a.tif" is Tiff; a name whose
// type is none of the formats (a PDF, no extension) gives nothing.
std::optional<ImageFormat> imageFormatFromPath(const std::filesystem::path& file);
// A format word from the command line, in any letter case: the raw values plus "jpeg", "tif" and
// "heif"; anything else ("jpe", "svg") gives nothing.
std::optional<ImageFormat> imageFormatFromCliName(std::string_view text);
template <OptionEnum E>
std::optional<E> fromCliName(std::string_view text) = delete;
template <>
inline std::optional<ImageFormat> fromCliName<ImageFormat>(std::string_view text) {
    return imageFormatFromCliName(text);
}

// The formats the installed image writer can encode, in declaration order. The catalog cannot ask
// the image library itself (it links none), so the image layer installs its probe before the
// first call; without a probe every format is listed. The list is fixed at the first call.
using ImageFormatProbe = bool (*)(ImageFormat);
void setImageFormatWriterProbe(ImageFormatProbe probe);
const std::vector<ImageFormat>& writableImageFormats();

// BackgroundFill ---------------------------------------------------------------------------------

struct RgbaColor {
    double red, green, blue, alpha;  // sRGB components, 0...1
    bool operator==(const RgbaColor&) const = default;
};
// Opaque white or black; nothing for Transparent.
std::optional<RgbaColor> color(BackgroundFill fill);

// TransformAction --------------------------------------------------------------------------------

// The page rotation the PDF rotate tool adds (-90, 90, 180); the mirror actions have none.
std::optional<int> pdfDegrees(TransformAction action);

// PDFPageSize ------------------------------------------------------------------------------------

struct PageSize {
    double width, height;  // points
    bool operator==(const PageSize&) const = default;
};
// Portrait size in points; FitImage has none.
std::optional<PageSize> portraitSize(PDFPageSize size);

// VideoPreset / VideoResolution -------------------------------------------------------------------

struct VideoPresetSettings {
    double quality;
    VideoResolution resolution;
    bool operator==(const VideoPresetSettings&) const = default;
};
// The quality and resolution of a named preset; Custom has none.
std::optional<VideoPresetSettings> settings(VideoPreset preset);
// Every preset but Custom, in order: the list a quality and resolution are matched against.
const std::vector<VideoPreset>& videoPresetChoices();
// The limit on the shorter side in pixels; Original has none.
std::optional<int> shortSide(VideoResolution resolution);

// AudioFormat ------------------------------------------------------------------------------------

std::string_view fileExtension(AudioFormat format);
bool isLossy(AudioFormat format);
// The sentence shown under the format choice.
std::string_view note(AudioFormat format);
// The bitrates offered for lossy formats, in kilobits per second.
const std::vector<int>& audioBitrates();

// OutputLocation ---------------------------------------------------------------------------------

// The folder that outputs go into when the location is Subfolder; also part of that case's title.
inline constexpr std::string_view outputSubfolderName = "Quarrix Output";

}  // namespace quarrix
