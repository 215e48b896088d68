#include "catalog/option_enums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarrix {
namespace {

// Raw values and titles of one enumeration, in declaration order.
template <class E>
std::vector<std::pair<std::string, std::string>> namesOf() {
    std::vector<std::pair<std::string, std::string>> names;
    for (E value : allCases<E>()) names.emplace_back(rawValue(value), title(value));
    return names;
}

using Names = std::vector<std::pair<std::string, std::string>>;

}  // namespace

TEST(OptionEnums, RawValuesAndTitlesInDeclarationOrder) {
    struct Case {
        const char* name;
        Names actual;
        Names expected;
    };
    const Case cases[] = {
        {"ImageFormat", namesOf<ImageFormat>(),
         {{"png", "PNG"}, {"jpg", "JPG"}, {"heic", "HEIC"}, {"webp", "WEBP"}, {"tiff", "TIFF"}, {"gif", "GIF"},
          {"bmp", "BMP"}}},
        {"VectorDetail", namesOf<VectorDetail>(), {{"low", "Low"}, {"medium", "Medium"}, {"high", "High"}}},
        {"SVGExportFormat", namesOf<SVGExportFormat>(), {{"png", "PNG"}, {"pdf", "PDF"}}},
        {"BackgroundFill", namesOf<BackgroundFill>(),
         {{"transparent", "Transparent"}, {"white", "White"}, {"black", "Black"}}},
        {"ResizeMode", namesOf<ResizeMode>(),
         {{"longestSide", "Longest side"}, {"width", "Width"}, {"height", "Height"}, {"percent", "Percentage"}}},
        {"TransformAction", namesOf<TransformAction>(),
         {{"rotateLeft", "Left 90\u00b0"},
          {"rotateRight", "Right 90\u00b0"},
          {"rotate180", "180\u00b0"},
          {"flipHorizontal", "Flip \u2194"},
          {"flipVertical", "Flip \u2195"}}},
        {"PDFPageSize", namesOf<PDFPageSize>(), {{"fitImage", "Fit to image"}, {"a4", "A4"}, {"letter", "US Letter"}}},
        {"VideoPreset", namesOf<VideoPreset>(),
         {{"smaller", "Smaller File"}, {"balanced", "Balanced"}, {"high", "High Quality"}, {"custom", "Custom"}}},
        {"VideoResolution", namesOf<VideoResolution>(),
         {{"original", "Keep original"}, {"p2160", "4K (2160p)"}, {"p1080", "1080p"}, {"p720", "720p"}, {"p480", "480p"}}},
        {"VideoCodec", namesOf<VideoCodec>(), {{"h264", "H.264"}, {"hevc", "HEVC"}}},
        {"AudioFormat", namesOf<AudioFormat>(),
         {{"mp3", "MP3"}, {"m4a", "M4A (AAC)"}, {"wav", "WAV"}, {"aiff", "AIFF"}, {"flac", "FLAC"}}},
        {"AudioVideoPicture", namesOf<AudioVideoPicture>(),
         {{"coverArt", "Cover art"}, {"chosenImage", "An image I choose"}, {"none", "No picture"}}},
        {"AppTheme", namesOf<AppTheme>(),
         {{"classic", "Classic"},
          {"pearl", "Pearl Glass"},
          {"espresso", "Espresso"},
          {"graphite", "Graphite"},
          {"mist", "Mist Glass"}}},
        {"AppAppearance", namesOf<AppAppearance>(), {{"system", "System"}, {"light", "Light"}, {"dark", "Dark"}}},
        {"OutputLocation", namesOf<OutputLocation>(),
         {{"nextToOriginal", "Next to the original"},
          {"subfolder", "In a \u201cQuarrix Output\u201d folder"},
          {"custom", "In a folder I choose"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(OptionEnums, RawValueDecodingIsStrict) {
    EXPECT_EQ(fromRawValue<ImageFormat>("png"), ImageFormat::Png);
    EXPECT_EQ(fromRawValue<ImageFormat>("PNG"), std::nullopt);
    EXPECT_EQ(fromRawValue<ImageFormat>("jpeg"), std::nullopt);
    EXPECT_EQ(fromRawValue<VideoResolution>("p1080"), VideoResolution::P1080);
    EXPECT_EQ(fromRawValue<VideoResolution>("1080"), std::nullopt);
    EXPECT_EQ(fromRawValue<AppTheme>("midnight"), std::nullopt);
    EXPECT_EQ(fromRawValue<ResizeMode>("longestside"), std::nullopt);
    EXPECT_EQ(fromRawValue<AudioVideoPicture>("none"), AudioVideoPicture::None);
    EXPECT_EQ(fromRawValue<OutputLocation>(""), std::nullopt);
}

TEST(OptionEnums, ImageFormatFromCommandLineWords) {
    struct Case {
        const char* word;
        std::optional<ImageFormat> format;
    };
    const Case cases[] = {
        {"JPEG", ImageFormat::Jpg}, {"Tif", ImageFormat::Tiff}, {"HEIF", ImageFormat::Heic}, {"jpg", ImageFormat::Jpg},
        {"PNG", ImageFormat::Png},  {"WebP", ImageFormat::Webp}, {"bmp", ImageFormat::Bmp}, {"Gif", ImageFormat::Gif},
        {"tiff", ImageFormat::Tiff}, {"heic", ImageFormat::Heic}, {"jpe", std::nullopt},     {"svg", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(imageFormatFromCliName(c.word), c.format);
        EXPECT_EQ(fromCliName<ImageFormat>(c.word), c.format);
    }
}

TEST(OptionEnums, ImageFormatFromFileName) {
    struct Case {
        const char* name;
        std::optional<ImageFormat> format;
    };
    const Case cases[] = {
        {"a.JPEG", ImageFormat::Jpg}, {"a.jpg", ImageFormat::Jpg}, {"scan.tif", ImageFormat::Tiff},
        {"x.webp", ImageFormat::Webp}, {"x.heic", ImageFormat::Heic}, {"report.pdf", std::nullopt},
        {"noextension", std::nullopt}, {"logo.svg", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(imageFormatFromPath(c.name), c.format);
    }
}

TEST(OptionEnums, PerCaseValues) {
    EXPECT_TRUE(supportsAlpha(ImageFormat::Png));
    EXPECT_FALSE(supportsAlpha(ImageFormat::Jpg));
    EXPECT_FALSE(supportsAlpha(ImageFormat::Bmp));
    EXPECT_TRUE(supportsQuality(ImageFormat::Webp));
    EXPECT_FALSE(supportsQuality(ImageFormat::Tiff));
    EXPECT_EQ(fileExtension(ImageFormat::Jpg), "jpg");
    EXPECT_EQ(mimeType(ImageFormat::Jpg), "image/jpeg");

    EXPECT_EQ(color(BackgroundFill::Transparent), std::nullopt);
    EXPECT_EQ(color(BackgroundFill::White), (RgbaColor{1, 1, 1, 1}));
    EXPECT_EQ(color(BackgroundFill::Black), (RgbaColor{0, 0, 0, 1}));

    EXPECT_EQ(pdfDegrees(TransformAction::RotateLeft), -90);
    EXPECT_EQ(pdfDegrees(TransformAction::Rotate180), 180);
    EXPECT_EQ(pdfDegrees(TransformAction::FlipHorizontal), std::nullopt);
    EXPECT_EQ(pdfDegrees(TransformAction::FlipVertical), std::nullopt);

    EXPECT_EQ(portraitSize(PDFPageSize::FitImage), std::nullopt);
    EXPECT_EQ(portraitSize(PDFPageSize::A4), (PageSize{595, 842}));
    EXPECT_EQ(portraitSize(PDFPageSize::Letter), (PageSize{612, 792}));

    EXPECT_EQ(settings(VideoPreset::Custom), std::nullopt);
    EXPECT_EQ(settings(VideoPreset::High), (VideoPresetSettings{0.85, VideoResolution::Original}));
    EXPECT_EQ(videoPresetChoices(),
              (std::vector<VideoPreset>{VideoPreset::Smaller, VideoPreset::Balanced, VideoPreset::High}));
    EXPECT_EQ(shortSide(VideoResolution::Original), std::nullopt);
    EXPECT_EQ(shortSide(VideoResolution::P2160), 2160);

    EXPECT_TRUE(isLossy(AudioFormat::M4a));
    EXPECT_FALSE(isLossy(AudioFormat::Flac));
    EXPECT_EQ(note(AudioFormat::Wav), "Uncompressed, so it\u2019s big, and opens in every audio app. Best for editing.");
    EXPECT_EQ(audioBitrates(), (std::vector<int>{128, 192, 256, 320}));
}

}  // namespace quarrix
