/*
 * Strips metadata from pictures with ImageOps::stripMetadata and checks that the private parts are
 * gone while the orientation and the pixels stay. Each test writes a picture, adds tags with
 * exiftool or blocks by hand, makes sure they arrived, strips the file into a second one and
 * compares the two. JPEG is compared down to its scan bytes and segments, TIFF, WebP, PNG and GIF
 * by the mean of their pixels, and HEIC, which is encoded again, by its size. The last test covers
 * input that must be refused without leaving an output file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "catalog/tool_error.h"
#include "convert/documents/image/image_fixtures.h"
#include "support/temp_folder.h"

namespace quarrix {
namespace {

using namespace quarrix::testing;

// Opaque, and smooth because no channel wraps around: x * 5 ends at 235 and y * 7 at 217.
image::Bitmap pattern() {
    return makePicture(48, 32, [](int x, int y) { return Rgba{std::uint8_t(x * 5), std::uint8_t(y * 7), 60, 255}; });
}

// The entropy-coded picture of a JPEG: everything from the first start-of-scan marker.
std::string scanData(const std::filesystem::path& file) {
    const std::string bytes = readFile(file);
    const auto start = bytes.find("\xFF\xDA");
    // A file without a scan gives an empty string, and two of those would compare equal, so a
    // caller should also check that the result isn't empty.
    return start == std::string::npos ? std::string() : bytes.substr(start);
}

TEST(ImageMetadataRemoval, JpegKeepsOnlyItsOrientationAndItsScanData) {
    TempFolder folder;
    struct Case {
        const char* name;
        const char* orientation;
        const char* expected;
    };
    // Orientation 8 has to survive, or the picture would lie on its side. Orientation 1 is what
    // viewers assume anyway, so the tag is expected to go with the rest.
    const Case cases[] = {{"turned.jpg", "8", "8"}, {"upright.jpg", "1", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto photo = folder / c.name;
        ImageOps::write(pattern(), photo, ImageFormat::Jpg, 0.9, nullptr);
        // One tag or more for each place a JPEG keeps such details: Exif, XMP, IPTC and the
        // comment segment.
        setExifTags(photo, std::string("-Orientation#=") + c.orientation +
                               " -GPSLatitude=48.85 -GPSLatitudeRef=N -Make=Acme -XMP:Creator=Someone "
                               "-IPTC:Keywords=secret -Comment=hello");
        // Proves that exiftool wrote the tags; otherwise their absence from the clean file would
        // mean nothing.
        ASSERT_EQ(exifTag(photo, "Make"), "Acme");

        const auto clean = folder / ("clean-" + std::string(c.name));
        ImageOps::stripMetadata(photo, clean);
        EXPECT_EQ(exifTag(clean, "Orientation"), c.expected);
        for (const char* tag : {"GPSLatitude", "Make", "Creator", "Keywords", "Comment"})
            EXPECT_EQ(exifTag(clean, tag), "") << tag;
        // Equal bytes to the very end of the file show that the picture was copied, not decoded
        // and compressed again with a loss.
        EXPECT_EQ(scanData(clean), scanData(photo));
        EXPECT_FALSE(scanData(clean).empty());
    }
}

// The segments of a JPEG up to its first scan, each as "APPn identifier", "COM" or the marker in
// hex, then "tail" when bytes follow the end marker.
std::vector<std::string> segments(const std::string& jpeg) {
    std::vector<std::string> found;
    // Skips the two bytes of the start-of-image marker, which has no length field.
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && std::uint8_t(jpeg[at]) == 0xFF) {
        const int marker = std::uint8_t(jpeg[at + 1]);
        // The length counts its own two bytes but not the marker. A length of 16 means 14 bytes of
        // payload, and the next marker stands 18 bytes after this one.
        const std::size_t length = (std::size_t(std::uint8_t(jpeg[at + 2])) << 8) | std::uint8_t(jpeg[at + 3]);
        // Compressed picture data follows the scan header, and it isn't made of segments that
        // could be stepped through.
        if (marker == 0xDA) break;
        if (marker >= 0xE0 && marker <= 0xEF) {
            // Forty bytes are enough for the identifiers used here, the longest being the 34
            // characters of extended XMP. The name ends at the first zero byte, so 0xEC with
            // "Ducky" is listed as "APP12 Ducky".
            const std::string payload = jpeg.substr(at + 4, std::min<std::size_t>(length - 2, 40));
            found.push_back("APP" + std::to_string(marker - 0xE0) + " " + payload.substr(0, payload.find('\0')));
        } else if (marker == 0xFE) {
            found.push_back("COM");
        }
        at += 2 + length;
    }
    // Searched from the back, so the tail has to be free of end markers to be noticed; the preview
    // added in the test below has none.
    const auto end = jpeg.rfind("\xFF\xD9");
    if (end != std::string::npos && end + 2 < jpeg.size()) found.push_back("tail");
    return found;
}

// The counterpart of segments(): the length field covers the payload and itself, so 14 bytes of
// payload are written with a length of 16. It has two bytes, which limits a payload to 65533.
std::string segment(int marker, const std::string& payload) {
    const std::size_t length = payload.size() + 2;
    return std::string{char(0xFF), char(marker), char(length >> 8), char(length & 0xFF)} + payload;
}

TEST(ImageMetadataRemoval, JpegLosesEveryBlockThatDoesNotDrawThePicture) {
    TempFolder folder;
    const auto plain = folder / "plain.jpg";
    ImageOps::write(pattern(), plain, ImageFormat::Jpg, 0.9, nullptr);
    // With a colour profile (APP2) and Adobe's marker (APP14), which decide the colours.
    ASSERT_EQ(std::system(("vips jpegsave " + shellQuoted(plain) + " " + shellQuoted(folder / "profiled.jpg") +
                           " --profile srgb >/dev/null 2>&1")
                              .c_str()),
              0);
    std::string bytes = readFile(folder / "profiled.jpg");
    // The payloads of these blocks contain zero bytes, hence the explicit lengths.
    const std::string adobe = segment(0xEE, std::string("Adobe\0d\0\0\0\0\1", 12));
    // What a photo editor leaves: its history as extended XMP, a Photoshop block with a
    // thumbnail, a Ducky block, a comment, and a preview after the end of the picture.
    const std::string extendedXmp =
        segment(0xE1, std::string("http://ns.adobe.com/xmp/extension/\0", 35) + std::string(32, 'A') +
                          std::string("\0\0\0\x10\0\0\0\0", 8) + "<x:xmpmeta>C:\\Users\\someone</x:xmpmeta>");
    const std::string photoshop =
        segment(0xED, std::string("Photoshop 3.0\0" "8BIM\x04\x0C\0\0\0\0\0\x04thmb", 30));
    const std::string ducky = segment(0xEC, std::string("Ducky\0\1\0\4\0\0\0\x50\0\0", 15));
    const std::string comment = segment(0xFE, "made on someone's laptop");
    // In front of the first quantization table the added blocks stand among the other headers,
    // ahead of the scan.
    const auto firstTable = bytes.find("\xFF\xDB");
    // Inserting at npos would throw instead of giving a clear test failure.
    ASSERT_NE(firstTable, std::string::npos);
    bytes.insert(firstTable, adobe + extendedXmp + photoshop + ducky + comment);
    // JFIF belongs directly behind the start marker. It goes in after the other blocks because an
    // earlier insertion would have shifted firstTable.
    bytes.insert(2, segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)));
    bytes += "\xFF\xD8preview";
    const auto photo = folder / "edited.jpg";
    // The stream is a temporary that closes at the end of the statement, so the whole file is on
    // disk before exiftool opens it.
    std::ofstream(photo, std::ios::binary) << bytes;
    setExifTags(photo, "-Orientation#=6 -GPSLatitude=48.85 -GPSLatitudeRef=N -XMP:Creator=Someone");
    ASSERT_EQ(exifTag(photo, "Creator"), "Someone");

    const auto clean = folder / "edited-clean.jpg";
    ImageOps::stripMetadata(photo, clean);
    // What may remain, in file order: the profile and Adobe's marker decide the colours, and the
    // Exif block is there for orientation 6. Extended XMP, Photoshop, Ducky, the comment and the
    // tail must be missing.
    const std::vector<std::string> expected{"APP0 JFIF", "APP1 Exif", "APP2 ICC_PROFILE", "APP14 Adobe"};
    EXPECT_EQ(segments(readFile(clean)), expected);
    EXPECT_EQ(exifTag(clean, "Orientation"), "6");
    EXPECT_EQ(exifTag(clean, "ProfileDescription"), exifTag(folder / "profiled.jpg", "ProfileDescription"));
    // With -a exiftool also lists tags that occur twice, so empty output means that none of these
    // groups holds anything.
    EXPECT_EQ(commandOutput("exiftool -a -G1 -s -XMP:all -Photoshop:all -APP12:all -GPS:all -Comment " +
                            shellQuoted(clean)),
              "");
    // The photo goes on after its end marker and the clean file doesn't, so both are compared up
    // to that marker, whose two bytes are the + 2. Inside compressed data a 0xFF byte is followed
    // by a zero, so the first FF D9 is the real end.
    EXPECT_EQ(scanData(clean).substr(0, scanData(photo).find("\xFF\xD9") + 2),
              scanData(photo).substr(0, scanData(photo).find("\xFF\xD9") + 2));
    // The decoded pixels must have the same mean as well, which a lost profile or colour marker
    // could change.
    EXPECT_EQ(commandOutput("vips avg " + shellQuoted(clean)), commandOutput("vips avg " + shellQuoted(photo)));
}

// Orientation 3 is a half turn; without the tag the clean file would show upside down.
TEST(ImageMetadataRemoval, TiffAndWebpKeepOnlyTheirOrientation) {
    TempFolder folder;
    for (const auto& [name, format] : {std::pair{"scan.tif", ImageFormat::Tiff}, std::pair{"photo.webp", ImageFormat::Webp}}) {
        SCOPED_TRACE(name);
        const auto file = folder / name;
        ImageOps::write(pattern(), file, format, 0.9, nullptr);
        setExifTags(file, "-Orientation#=3 -Make=Acme -Artist=Someone -GPSLatitude=48.85 -GPSLatitudeRef=N "
                          "-XMP:Creator=Someone");
        ASSERT_EQ(exifTag(file, "Make"), "Acme");
        const auto clean = folder / ("clean-" + std::string(name));
        ImageOps::stripMetadata(file, clean);
        for (const char* tag : {"Make", "Artist", "GPSLatitude", "Creator"}) EXPECT_EQ(exifTag(clean, tag), "") << tag;
        EXPECT_EQ(exifTag(clean, "Orientation"), "3");
        // These files aren't compared byte by byte as the JPEG scans are; the mean over all pixel
        // values, printed as text, has to match exactly.
        EXPECT_EQ(commandOutput("vips avg " + shellQuoted(clean)), commandOutput("vips avg " + shellQuoted(file)));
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
    // The PNG can carry an orientation and has to keep its 6. The GIF is given none, so none is
    // expected.
    const Case cases[] = {
        {"text.png", ImageFormat::Png, "-Orientation#=6 -Make=Acme -PNG:Author=Someone -XMP:Creator=Someone", "6"},
        {"comment.gif", ImageFormat::Gif, "-Comment=hello -XMP:Creator=Someone", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / c.name;
        ImageOps::write(pattern(), file, c.format, {}, nullptr);
        setExifTags(file, c.tags);
        // Creator is the one tag that both cases set, so it can vouch for either file.
        ASSERT_EQ(exifTag(file, "Creator"), "Someone");

        const auto clean = folder / ("clean-" + std::string(c.name));
        ImageOps::stripMetadata(file, clean);
        for (const char* tag : {"Make", "Author", "Creator", "Comment"}) EXPECT_EQ(exifTag(clean, tag), "") << tag;
        EXPECT_EQ(exifTag(clean, "Orientation"), c.orientation);
        // Compared as stored, without the orientation applied.
        EXPECT_EQ(commandOutput("vips avg " + shellQuoted(clean)), commandOutput("vips avg " + shellQuoted(file)));
        // The removed blocks must be gone from the file, not just blanked out.
        EXPECT_LT(readFile(clean).size(), readFile(file).size());
    }
}

// Encoding again is lossy, so pixels are not compared here: the size must stay and the position
// must go.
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
    // The name decides here: the same HEIC data is accepted above as photo.heic and refused as
    // photo.heif, with a message that tells the user what to do instead.
    try {
        ImageOps::stripMetadata(heif, folder / "photo-clean.heif");
        FAIL() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unsupported);
        EXPECT_STREQ(error.what(),
                     "Can’t remove the details from HEIF files without converting them. Convert it to JPG or PNG first.");
    }
    // Pictures cut short: a lossless copy would be as unreadable as they are.
    for (const auto& [name, format] : {std::pair{"cut.jpg", ImageFormat::Jpg}, std::pair{"cut.bmp", ImageFormat::Bmp},
                                       std::pair{"cut.tif", ImageFormat::Tiff}}) {
        SCOPED_TRACE(name);
        const auto whole = folder / (std::string("whole-") + name);
        // A large, busy pattern, so that half of the file is far too little for the whole picture.
        ImageOps::write(makePicture(200, 150, [](int x, int y) { return Rgba{std::uint8_t(x * 37 + y), std::uint8_t(y * 11), std::uint8_t(x ^ y), 255}; }),
                        whole, format, 0.9, nullptr);
        const std::string bytes = readFile(whole);
        const auto cut = folder.file(name, bytes.substr(0, bytes.size() / 2));
        const auto output = folder / (std::string("clean-") + name);
        try {
            ImageOps::stripMetadata(cut, output);
            // Goes on to the next format after a failure, where FAIL would end the test.
            ADD_FAILURE() << "no error";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
            EXPECT_STREQ(error.what(), ("Couldn’t read “" + std::string(name) + "”.").c_str());
        }
        // The damage must be found before an output is left behind.
        EXPECT_FALSE(std::filesystem::exists(output));
    }
    // An animation damaged in a later frame: its first frame decodes, the file does not.
    const auto animated = folder / "animated.gif";
    // One second at 10 frames a second gives ten frames.
    commandOutput("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=10 -t 1 " + shellQuoted(animated));
    std::string animation = readFile(animated);
    // Stops the test here if ffmpeg wrote nothing useful.
    ASSERT_GT(animation.size(), 1000u);
    const std::string garbage = "\xff\x00\xff\x00\xde\xad\xbe\xef\xff\x00\xff\x00\xde\xad\xbe\xef";
    animation.replace(animation.size() / 2, garbage.size(), garbage);
    const auto damaged = folder.file("damaged.gif", animation);
    try {
        ImageOps::stripMetadata(damaged, folder / "damaged-clean.gif");
        ADD_FAILURE() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "damaged-clean.gif"));
    // The extension promises a PNG, which is a supported format, so the contents have to give the
    // file away: the error is Unreadable, not Unsupported as for HEIF.
    const auto text = folder.file("notes.png", "plain text");
    try {
        ImageOps::stripMetadata(text, folder / "notes-clean.png");
        FAIL() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
        EXPECT_EQ(error.payload(), "notes.png");
    }
    // Looks at the outputs of the first and the last refusal, which must not exist either.
    EXPECT_FALSE(std::filesystem::exists(folder / "photo-clean.heif"));
    EXPECT_FALSE(std::filesystem::exists(folder / "notes-clean.png"));
}

}  // namespace
}  // namespace quarrix
