#include <gtest/gtest.h>

#include "catalog/tool_error.h"
#include "convert/documents/image/image_fixtures.h"
#include "support/temp_folder.h"

namespace quarrix {
namespace {

using namespace quarrix::testing;

image::Bitmap pattern() {
    return makePicture(48, 32, [](int x, int y) { return Rgba{std::uint8_t(x * 5), std::uint8_t(y * 7), 60, 255}; });
}

// The entropy-coded picture of a JPEG: everything from the first start-of-scan marker.
std::string scanData(const std::filesystem::path& file) {
    const std::string bytes = readFile(file);
    const auto start = bytes.find("\xFF\xDA");
    return start == std::string::npos ? std::string() : bytes.substr(start);
}

TEST(ImageMetadataRemoval, JpegKeepsOnlyItsOrientationAndItsScanData) {
    TempFolder folder;
    struct Case {
        const char* name;
        const char* orientation;
        const char* expected;
    };
    const Case cases[] = {{"turned.jpg", "8", "8"}, {"upright.jpg", "1", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto photo = folder / c.name;
        ImageOps::write(pattern(), photo, ImageFormat::Jpg, 0.9, nullptr);
        setExifTags(photo, std::string("-Orientation#=") + c.orientation +
                               " -GPSLatitude=48.85 -GPSLatitudeRef=N -Make=Acme -XMP:Creator=Someone "
                               "-IPTC:Keywords=secret -Comment=hello");
        ASSERT_EQ(exifTag(photo, "Make"), "Acme");

        const auto clean = folder / ("clean-" + std::string(c.name));
        ImageOps::stripMetadata(photo, clean);
        EXPECT_EQ(exifTag(clean, "Orientation"), c.expected);
        for (const char* tag : {"GPSLatitude", "Make", "Creator", "Keywords", "Comment"})
            EXPECT_EQ(exifTag(clean, tag), "") << tag;
        EXPECT_EQ(scanData(clean), scanData(photo));
        EXPECT_FALSE(scanData(clean).empty());
    }
}

TEST(ImageMetadataRemoval, PngAndGifLoseTheirTextButNotTheirPixels) {
    TempFolder folder;
    struct Case {
        const char* name;
        ImageFormat format;
        const char* tags;
        const char* orientation;
    };
    const Case cases[] = {
        {"text.png", ImageFormat::Png, "-Orientation#=6 -Make=Acme -PNG:Author=Someone -XMP:Creator=Someone", "6"},
        {"comment.gif", ImageFormat::Gif, "-Comment=hello -XMP:Creator=Someone", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / c.name;
        ImageOps::write(pattern(), file, c.format, {}, nullptr);
        setExifTags(file, c.tags);
        ASSERT_EQ(exifTag(file, "Creator"), "Someone");

        const auto clean = folder / ("clean-" + std::string(c.name));
        ImageOps::stripMetadata(file, clean);
        for (const char* tag : {"Make", "Author", "Creator", "Comment"}) EXPECT_EQ(exifTag(clean, tag), "") << tag;
        EXPECT_EQ(exifTag(clean, "Orientation"), c.orientation);
        // Compared as stored, without the orientation applied.
        EXPECT_EQ(commandOutput("vips avg " + shellQuoted(clean)), commandOutput("vips avg " + shellQuoted(file)));
        EXPECT_LT(readFile(clean).size(), readFile(file).size());
    }
}

TEST(ImageMetadataRemoval, FormatsThatCannotBeRewrittenAreReencodedClean) {
    TempFolder folder;
    const auto photo = folder / "photo.heic";
    ImageOps::write(pattern(), photo, ImageFormat::Heic, 0.9, nullptr);
    setExifTags(photo, "-GPSLatitude=48.85 -GPSLatitudeRef=N");
    const auto clean = folder / "photo-clean.heic";
    ImageOps::stripMetadata(photo, clean);
    EXPECT_EQ(headerSize(clean), "48x32");
    EXPECT_EQ(exifTag(clean, "GPSLatitude"), "");
}

TEST(ImageMetadataRemoval, UnknownOrUnreadableFilesFail) {
    TempFolder folder;
    const auto heif = folder / "photo.heif";  // HEIF inside, but no output format of that name
    ImageOps::write(pattern(), heif, ImageFormat::Heic, 0.9, nullptr);
    try {
        ImageOps::stripMetadata(heif, folder / "photo-clean.heif");
        FAIL() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unsupported);
        EXPECT_STREQ(error.what(),
                     "Can’t remove the details from HEIF files without converting them. Convert it to JPG or PNG first.");
    }
    const auto text = folder.file("notes.png", "plain text");
    try {
        ImageOps::stripMetadata(text, folder / "notes-clean.png");
        FAIL() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
        EXPECT_EQ(error.payload(), "notes.png");
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "photo-clean.heif"));
    EXPECT_FALSE(std::filesystem::exists(folder / "notes-clean.png"));
}

}  // namespace
}  // namespace quarrix
