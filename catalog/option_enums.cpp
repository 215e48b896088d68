/*
 * Holds the tables behind the generic option access and the values that go with single cases. Each
 * OptionCase array is handed out as a span by an optionCases specialization; rawValue and title
 * index that span by enumerator value, while fromRawValue and allCases walk it. That indexing is
 * why row order is asserted at compile time. File names reach an image format through their file
 * type, command-line words through a few aliases and then the raw values. The writer probe is the
 * one piece of mutable state, and it counts only if stored before the first writableImageFormats
 * call.
 */
#include "catalog/option_enums.h"

#include <atomic>

#include "platform/file_types/file_types.h"

namespace quarrix {
namespace {

using IF = ImageFormat;

// The raw value doubles as the extension returned by fileExtension, so a format's entry here also
// decides how its files are named.
constexpr OptionCase<ImageFormat> imageFormatCases[] = {
    {IF::Png, "png", "PNG"},    {IF::Jpg, "jpg", "JPG"},    {IF::Heic, "heic", "HEIC"}, {IF::Webp, "webp", "WEBP"},
    {IF::Tiff, "tiff", "TIFF"}, {IF::Gif, "gif", "GIF"},    {IF::Bmp, "bmp", "BMP"},
};
// Indexed by ImageFormat value, like the table above, but not covered by the order assertion
// below: a new format needs its type at the same position here, or mimeType and
// imageFormatFromPath pair it with the wrong one.
constexpr std::string_view imageMimeTypes[] = {"image/png",  "image/jpeg", "image/heic", "image/webp",
                                               "image/tiff", "image/gif",  "image/bmp"};

constexpr OptionCase<VectorDetail> vectorDetailCases[] = {
    {VectorDetail::Low, "low", "Low"}, {VectorDetail::Medium, "medium", "Medium"}, {VectorDetail::High, "high", "High"}};

constexpr OptionCase<SVGExportFormat> svgExportFormatCases[] = {{SVGExportFormat::Png, "png", "PNG"},
                                                                {SVGExportFormat::Pdf, "pdf", "PDF"}};

constexpr OptionCase<BackgroundFill> backgroundFillCases[] = {{BackgroundFill::Transparent, "transparent", "Transparent"},
                                                              {BackgroundFill::White, "white", "White"},
                                                              {BackgroundFill::Black, "black", "Black"}};

// Titles are free to differ from raw values, as with "percent" and "Percentage"; lookups compare
// only the raw value.
constexpr OptionCase<ResizeMode> resizeModeCases[] = {{ResizeMode::LongestSide, "longestSide", "Longest side"},
                                                      {ResizeMode::Width, "width", "Width"},
                                                      {ResizeMode::Height, "height", "Height"},
                                                      {ResizeMode::Percent, "percent", "Percentage"}};

constexpr OptionCase<TransformAction> transformActionCases[] = {
    {TransformAction::RotateLeft, "rotateLeft", "Left 90°"},
    {TransformAction::RotateRight, "rotateRight", "Right 90°"},
    {TransformAction::Rotate180, "rotate180", "180°"},
    {TransformAction::FlipHorizontal, "flipHorizontal", "Flip ↔"},
    {TransformAction::FlipVertical, "flipVertical", "Flip ↕"}};

constexpr OptionCase<PDFPageSize> pdfPageSizeCases[] = {{PDFPageSize::FitImage, "fitImage", "Fit to image"},
                                                        {PDFPageSize::A4, "a4", "A4"},
                                                        {PDFPageSize::Letter, "letter", "US Letter"}};

constexpr OptionCase<VideoPreset> videoPresetCases[] = {{VideoPreset::Smaller, "smaller", "Smaller File"},
                                                        {VideoPreset::Balanced, "balanced", "Balanced"},
                                                        {VideoPreset::High, "high", "High Quality"},
                                                        {VideoPreset::Custom, "custom", "Custom"}};

// Original comes first and has no pixel limit; the other cases run from largest to smallest, and
// each needs a matching number in shortSide.
constexpr OptionCase<VideoResolution> videoResolutionCases[] = {
    {VideoResolution::Original, "original", "Keep original"}, {VideoResolution::P2160, "p2160", "4K (2160p)"},
    {VideoResolution::P1080, "p1080", "1080p"},               {VideoResolution::P720, "p720", "720p"},
    {VideoResolution::P480, "p480", "480p"}};

constexpr OptionCase<VideoCodec> videoCodecCases[] = {{VideoCodec::H264, "h264", "H.264"},
                                                      {VideoCodec::Hevc, "hevc", "HEVC"}};

// As with images, the raw value is also the file extension, so the codec hint in "M4A (AAC)"
// belongs in the title alone.
constexpr OptionCase<AudioFormat> audioFormatCases[] = {{AudioFormat::Mp3, "mp3", "MP3"},
                                                        {AudioFormat::M4a, "m4a", "M4A (AAC)"},
                                                        {AudioFormat::Wav, "wav", "WAV"},
                                                        {AudioFormat::Aiff, "aiff", "AIFF"},
                                                        {AudioFormat::Flac, "flac", "FLAC"}};
// Indexed by AudioFormat value in note, and outside the order assertion, so the sentences must
// stay in the order Mp3, M4a, Wav, Aiff, Flac.
constexpr std::string_view audioFormatNotes[] = {
    "Plays on everything. 192 kbps sounds like the original to most ears; 320 kbps is the most MP3 allows.",
    "AAC sounds better than MP3 at the same size, and plays on iPhone, Android, Windows and most cars.",
    "Uncompressed, so it’s big, and opens in every audio app. Best for editing.",
    "Uncompressed, like WAV; the classic Mac format, used by Logic and GarageBand.",
    "Lossless: every detail of the original at about half the size of WAV. Plays in most apps and on Android.",
};

constexpr OptionCase<AudioVideoPicture> audioVideoPictureCases[] = {
    {AudioVideoPicture::CoverArt, "coverArt", "Cover art"},
    {AudioVideoPicture::ChosenImage, "chosenImage", "An image I choose"},
    {AudioVideoPicture::None, "none", "No picture"}};

// Here a theme is mostly a stored name; its palette and subtitle belong to the look-and-feel layer.
constexpr OptionCase<AppTheme> appThemeCases[] = {{AppTheme::Classic, "classic", "Classic"},
                                                  {AppTheme::Pearl, "pearl", "Pearl Glass"},
                                                  {AppTheme::Espresso, "espresso", "Espresso"},
                                                  {AppTheme::Graphite, "graphite", "Graphite"},
                                                  {AppTheme::Mist, "mist", "Mist Glass"}};

constexpr OptionCase<AppAppearance> appAppearanceCases[] = {{AppAppearance::System, "system", "System"},
                                                            {AppAppearance::Light, "light", "Light"},
                                                            {AppAppearance::Dark, "dark", "Dark"}};

constexpr OptionCase<OutputLocation> outputLocationCases[] = {
    {OutputLocation::NextToOriginal, "nextToOriginal", "Next to the original"},
    {OutputLocation::Subfolder, "subfolder", "In a “Quarrix Output” folder"},
    {OutputLocation::Custom, "custom", "In a folder I choose"}};
// The title spells the folder name out a second time. Comparing both strings with literals stops
// the build when one is renamed without the other, so the interface can't promise a folder that
// differs from outputSubfolderName.
static_assert(outputLocationCases[1].title == "In a “Quarrix Output” folder" &&
              outputSubfolderName == "Quarrix Output");

// True when each row sits at the index equal to its enumerator. If Jpg (value 1) stood in row 0, 1
// != 0 gives false. Only rows that exist are examined, so an enumerator added at the end still
// needs its row added by hand: without one, rawValue would index past the span.
template <class E, std::size_t N>
constexpr bool inDeclarationOrder(const OptionCase<E> (&cases)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(cases[i].value) != i) return false;
    return true;
}
// A swapped pair of rows would otherwise compile and make rawValue store one case under another's
// name. A new option enumeration has to be added to this list as well.
static_assert(inDeclarationOrder(imageFormatCases) && inDeclarationOrder(vectorDetailCases) &&
              inDeclarationOrder(svgExportFormatCases) && inDeclarationOrder(backgroundFillCases) &&
              inDeclarationOrder(resizeModeCases) && inDeclarationOrder(transformActionCases) &&
              inDeclarationOrder(pdfPageSizeCases) && inDeclarationOrder(videoPresetCases) &&
              inDeclarationOrder(videoResolutionCases) && inDeclarationOrder(videoCodecCases) &&
              inDeclarationOrder(audioFormatCases) && inDeclarationOrder(audioVideoPictureCases) &&
              inDeclarationOrder(appThemeCases) && inDeclarationOrder(appAppearanceCases) &&
              inDeclarationOrder(outputLocationCases));

// Changes only the bytes A to Z, whatever the locale: 'T' - 'A' + 'a' is 't'. Digits, punctuation
// and the bytes of non-ASCII UTF-8 characters pass through as they are.
std::string lowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Null means no probe is installed. It is atomic so that one thread can store the probe while
// another makes the first writableImageFormats call without a data race.
std::atomic<ImageFormatProbe> writerProbe{nullptr};

}  // namespace

// Defines the specializations declared in the header. They stand outside the unnamed namespace
// because a specialization must be in a namespace that encloses its template. The returned span
// refers to an array with static storage, so callers may keep it.
#define QUARRIX_OPTION_CASES(Type, table) \
    template <>                           \
    std::span<const OptionCase<Type>> optionCases<Type>() { return table; }
QUARRIX_OPTION_CASES(ImageFormat, imageFormatCases)
QUARRIX_OPTION_CASES(VectorDetail, vectorDetailCases)
QUARRIX_OPTION_CASES(SVGExportFormat, svgExportFormatCases)
QUARRIX_OPTION_CASES(BackgroundFill, backgroundFillCases)
QUARRIX_OPTION_CASES(ResizeMode, resizeModeCases)
QUARRIX_OPTION_CASES(TransformAction, transformActionCases)
QUARRIX_OPTION_CASES(PDFPageSize, pdfPageSizeCases)
QUARRIX_OPTION_CASES(VideoPreset, videoPresetCases)
QUARRIX_OPTION_CASES(VideoResolution, videoResolutionCases)
QUARRIX_OPTION_CASES(VideoCodec, videoCodecCases)
QUARRIX_OPTION_CASES(AudioFormat, audioFormatCases)
QUARRIX_OPTION_CASES(AudioVideoPicture, audioVideoPictureCases)
QUARRIX_OPTION_CASES(AppTheme, appThemeCases)
QUARRIX_OPTION_CASES(AppAppearance, appAppearanceCases)
QUARRIX_OPTION_CASES(OutputLocation, outputLocationCases)
#undef QUARRIX_OPTION_CASES

std::string_view fileExtension(ImageFormat format) { return rawValue(format); }
// An unchecked index: the argument must be a declared enumerator.
std::string_view mimeType(ImageFormat format) { return imageMimeTypes[static_cast<std::size_t>(format)]; }

// Jpg and Bmp are the two formats left out, so a transparent picture saved as either needs a
// background.
bool supportsAlpha(ImageFormat format) {
    return format == IF::Png || format == IF::Heic || format == IF::Webp || format == IF::Tiff || format == IF::Gif;
}

// Heic and Webp are in both this list and the alpha list; Png, Tiff, Gif and Bmp have no quality
// setting.
bool supportsQuality(ImageFormat format) { return format == IF::Jpg || format == IF::Heic || format == IF::Webp; }

// Goes through the file type instead of comparing extensions with raw values, so different
// spellings of one format meet at the same type: "jpeg" leads to image/jpeg, which is the type of
// Jpg.
std::optional<ImageFormat> imageFormatFromPath(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    // extension() keeps its dot, so a size below 2 means no extension or a bare dot, as in
    // "photo.". The check leaves at least one character for substr(1), which drops the dot before
    // the lookup.
    if (extension.size() < 2) return std::nullopt;
    const auto type = file_types::mimeTypeForExtension(extension.substr(1));
    if (!type) return std::nullopt;
    for (const auto& entry : imageFormatCases)
        if (mimeType(entry.value) == *type) return entry.value;
    return std::nullopt;
}

// The aliases are tested first because the table knows only "jpg", "tiff" and "heic". "TIF"
// becomes "tif" and gives Tiff; "PNG" becomes "png", matches no alias and is found as a raw value.
std::optional<ImageFormat> imageFormatFromCliName(std::string_view text) {
    const std::string word = lowerAscii(text);
    if (word == "jpeg") return IF::Jpg;
    if (word == "tif") return IF::Tiff;
    if (word == "heif") return IF::Heic;
    return fromRawValue<ImageFormat>(word);
}

void setImageFormatWriterProbe(ImageFormatProbe probe) { writerProbe.store(probe); }

// The static is initialized once, even when several threads arrive together, and the reference
// stays valid from then on. A probe that refuses every format leaves the list empty, so callers
// can't count on a first element.
const std::vector<ImageFormat>& writableImageFormats() {
    static const std::vector<ImageFormat> formats = [] {
        // Read once, so that all formats are judged by the same probe even if another is stored
        // during the loop.
        const ImageFormatProbe probe = writerProbe.load();
        std::vector<ImageFormat> result;
        for (ImageFormat format : allCases<ImageFormat>())
            if (!probe || probe(format)) result.push_back(format);
        return result;
    }();
    return formats;
}

// The switch has no default, which lets compilers warn when a new case isn't handled. The
// functions below follow the same pattern: a case without a value breaks out to the final nullopt.
std::optional<RgbaColor> color(BackgroundFill fill) {
    switch (fill) {
    case BackgroundFill::White:
        return RgbaColor{1, 1, 1, 1};
    case BackgroundFill::Black:
        return RgbaColor{0, 0, 0, 1};
    case BackgroundFill::Transparent:
        break;
    }
    return std::nullopt;
}

// Positive angles turn clockwise, so a left turn is -90. A PDF page's rotation entry holds
// multiples of 90 and can't express a mirror image, hence no value for the flips.
std::optional<int> pdfDegrees(TransformAction action) {
    switch (action) {
    case TransformAction::RotateLeft:
        return -90;
    case TransformAction::RotateRight:
        return 90;
    case TransformAction::Rotate180:
        return 180;
    case TransformAction::FlipHorizontal:
    case TransformAction::FlipVertical:
        break;
    }
    return std::nullopt;
}

// A point is 1/72 inch. Letter is 8.5 x 11 inches: 8.5 * 72 = 612 and 11 * 72 = 792. A4 is 210 x
// 297 mm, about 595.3 x 841.9 points, rounded to whole points.
std::optional<PageSize> portraitSize(PDFPageSize size) {
    switch (size) {
    case PDFPageSize::A4:
        return PageSize{595, 842};
    case PDFPageSize::Letter:
        return PageSize{612, 792};
    case PDFPageSize::FitImage:
        break;
    }
    return std::nullopt;
}

// High pairs its quality with Original, for which shortSide gives nothing, so that preset sets no
// size limit; Smaller gives 720 and Balanced 1080.
std::optional<VideoPresetSettings> settings(VideoPreset preset) {
    switch (preset) {
    case VideoPreset::Smaller:
        return VideoPresetSettings{0.3, VideoResolution::P720};
    case VideoPreset::Balanced:
        return VideoPresetSettings{0.55, VideoResolution::P1080};
    case VideoPreset::High:
        return VideoPresetSettings{0.85, VideoResolution::Original};
    case VideoPreset::Custom:
        break;
    }
    return std::nullopt;
}

// Lists the same three presets that settings has values for, so its result holds a value for each
// of them. A new named preset must be added in both places.
const std::vector<VideoPreset>& videoPresetChoices() {
    static const std::vector<VideoPreset> choices = {VideoPreset::Smaller, VideoPreset::Balanced, VideoPreset::High};
    return choices;
}

// Because the limit is on the shorter side, orientation doesn't matter: 1920 x 1080 and 1080 x
// 1920 both sit exactly at the P1080 limit.
std::optional<int> shortSide(VideoResolution resolution) {
    switch (resolution) {
    case VideoResolution::P2160:
        return 2160;
    case VideoResolution::P1080:
        return 1080;
    case VideoResolution::P720:
        return 720;
    case VideoResolution::P480:
        return 480;
    case VideoResolution::Original:
        break;
    }
    return std::nullopt;
}

std::string_view fileExtension(AudioFormat format) { return rawValue(format); }
// Decides whether the audioBitrates choices apply; Wav, Aiff and Flac have no such setting.
bool isLossy(AudioFormat format) { return format == AudioFormat::Mp3 || format == AudioFormat::M4a; }
std::string_view note(AudioFormat format) { return audioFormatNotes[static_cast<std::size_t>(format)]; }

// In ascending order. The Mp3 note names 192 and 320 in its text, so a change to these numbers may
// need a change there.
const std::vector<int>& audioBitrates() {
    static const std::vector<int> bitrates = {128, 192, 256, 320};
    return bitrates;
}

}  // namespace quarrix
