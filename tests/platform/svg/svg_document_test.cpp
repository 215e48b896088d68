/*
 * Builds small drawings as text, loads them through SvgDocument, renders them to pixels, PNG or
 * PDF, and compares the outcome with values worked out by hand. PNGs are read back through the
 * image decoder, so sizes and colours are checked after a full round trip. Later tests deal with
 * the separate process that does the drawing: its crash, its time and memory limits, and its reuse
 * within a thread. That process can outlive a test, so the test that counts renderers first notes
 * the ones already running.
 */
#include "platform/svg/svg_document.h"

#include <array>
#include <atomic>
#include <csignal>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/image/image_decoder.h"
#include "platform/svg/svg_failure.h"
#include "support/sanitizers.h"
#include "support/shell.h"
#include "support/temp_folder.h"

namespace quarrix::svg {

namespace {

using testing::TempFolder;

// The text in size goes into the opening tag as attributes. The xlink prefix is declared because
// image bodies use xlink:href, and an undeclared prefix breaks the XML namespace rules.
std::string drawing(const std::string& size, const std::string& body = {}) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + size + ">" +
           body + "</svg>";
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    std::array<int, 4> at(int x, int y) const {
        // Rows follow one another without padding, four bytes to a pixel: in a picture 30 wide,
        // pixel (2, 2) starts at byte (2 * 30 + 2) * 4 = 248. x and y must lie inside the picture.
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

Picture decoded(const std::filesystem::path& png) {
    const auto picture = image::decode(png, std::int64_t{1} << 30).bitmap;
    return {picture.width(), picture.height(), picture.rgba()};
}

// When nothing is thrown, this records a failure and returns EncodeFailed, a kind no test here
// expects, so the caller's comparison fails too. Exceptions of other types pass through to the
// test.
SvgFailure::Kind failureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const SvgFailure& failure) {
        return failure.kind();
    }
    ADD_FAILURE() << "no SvgFailure";
    return SvgFailure::Kind::EncodeFailed;
}

std::string base64(const std::string& bytes) {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
        // Collects 24 bits from three bytes, with zeros for those missing at the end, and cuts
        // them into four 6-bit letters. A lone "M" (77) gives 77 << 16, so letters 19 and 16 and
        // two paddings: "TQ==". Bytes are taken as unsigned, since a negative char would be
        // sign-extended over its neighbours' bits.
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < count ? static_cast<std::uint8_t>(bytes[i + k]) : 0);
        for (std::size_t k = 0; k < 4; ++k) text += k <= count ? alphabet[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

// The renderers this process has running (not those that ended and wait to be reaped).
std::set<pid_t> renderers() {
    std::set<pid_t> found;
    // Entries that are not processes, or whose process ends during the walk, give no line and are
    // skipped by the check below.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::string line;
        std::getline(std::ifstream(entry.path() / "stat"), line);
        // A process name can itself hold spaces and parentheses, so the fields are read from after
        // the last ") ". Linux keeps 15 characters of a name, which is why the one sought ends in
        // "ren".
        const auto nameEnd = line.rfind(") ");
        if (nameEnd == std::string::npos || line.find("(quarrix-svg-ren") == std::string::npos) continue;
        char state = 0;
        pid_t parent = 0;
        std::istringstream(line.substr(nameEnd + 2)) >> state >> parent;
        // Counting direct children alone leaves out the renderers of other test processes running
        // at the same time.
        if (parent == ::getpid() && state != 'Z') found.insert(std::stoi(entry.path().filename()));
    }
    return found;
}

constexpr std::array<int, 4> red{255, 0, 0, 255};
constexpr std::array<int, 4> blue{0, 0, 255, 255};
constexpr std::array<int, 4> clear{0, 0, 0, 0};

}  // namespace

TEST(SvgDocument, TakesItsSizeFromWidthAndHeightElseTheViewBox) {
    struct Case {
        const char* name;
        std::string size;
        double width, height;
    };
    // 72pt is one inch, so 96 pixels. In the last case the size is the viewBox's own 40 by 20; its
    // origin at 10, 10 plays no part.
    const Case cases[] = {
        {"pixels", R"(width="120" height="80.5")", 120, 80.5},
        {"points at 96 pixels to the inch", R"(width="72pt" height="36pt")", 96, 48},
        {"viewBox alone", R"(viewBox="0 0 300 150")", 300, 150},
        {"percentages fall back to the viewBox", R"(width="100%" height="100%" viewBox="10 10 40 20")", 40, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = SvgDocument::fromText(drawing(c.size)).size();
        EXPECT_DOUBLE_EQ(size.width, c.width);
        EXPECT_DOUBLE_EQ(size.height, c.height);
    }
}

TEST(SvgDocument, RefusesWhatIsNotADrawingWithASize) {
    // In turn: no XML at all, no size of any kind, a zero width, and a tag cut off before it
    // closes. Each must fail on loading, before any rendering is asked for.
    for (const std::string text : {std::string("not an SVG"), drawing(""), drawing(R"(width="0" height="10")"),
                                   std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\"")}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(failureOf([&] { SvgDocument::fromText(text); }), SvgFailure::Kind::Unreadable);
    }
    TempFolder folder;
    EXPECT_EQ(failureOf([&] { SvgDocument::open(folder / "missing.svg"); }), SvgFailure::Kind::Unreadable);
}

TEST(SvgDocument, WritesPngsOfTheExactSizeWithStraightAlpha) {
    TempFolder folder;
    const auto document = SvgDocument::fromText(
        drawing(R"(width="10" height="10")", R"(<rect width="5" height="10" fill="#ff0000" fill-opacity="0.5"/>)"));
    // The drawing is scaled by 3 across and by 2 down, without keeping its proportions. The
    // rectangle's right edge moves from 5 to 15, so column 2 lies inside it and column 20 outside.
    ASSERT_TRUE(document.writePng(folder / "half.png", 30, 20, {}));
    const Picture png = decoded(folder / "half.png");
    EXPECT_EQ(png.width, 30);
    EXPECT_EQ(png.height, 20);
    // Stretched over every pixel; half-transparent red stays red, not darkened.
    EXPECT_EQ(png.at(2, 2), (std::array<int, 4>{255, 0, 0, 128}));
    EXPECT_EQ(png.at(20, 19), clear);
    // Never over an existing file.
    EXPECT_EQ(failureOf([&] { document.writePng(folder / "half.png", 30, 20, {}); }), SvgFailure::Kind::WriteFailed);
}

TEST(SvgDocument, RendersPastCairosLimitInColumnsAndBands) {
    // 40,000 pixels is wider than one cairo surface, and 900 rows of it more than one band: the
    // shapes must continue across both seams.
    TempFolder folder;
    // The vertical stripe covers columns 32760 to 32779, on both sides of cairo's limit of 32,767
    // pixels, and the horizontal one covers rows 830 to 849.
    const auto document = SvgDocument::fromText(drawing(
        R"(width="40000" height="900")",
        R"(<rect width="40000" height="900" fill="#0000ff"/><rect x="32760" width="20" height="900" fill="#ff0000"/>)"
        R"(<rect y="830" width="40000" height="20" fill="#ff0000"/>)"));
    int bands = 0;
    // The callback's result says whether to go on; ++bands > 0 counts the call and is true each
    // time.
    ASSERT_TRUE(document.writePng(folder / "wide.png", 40000, 900, [&](double) { return ++bands > 0; }));
    EXPECT_GE(bands, 2);
    const Picture png = decoded(folder / "wide.png");
    ASSERT_EQ(png.width, 40000);
    ASSERT_EQ(png.height, 900);
    // Columns 32759 and 32780 are the first ones outside the stripe, so a shift of a single pixel
    // between two surfaces would show.
    for (int y : {0, 400, 899}) {
        SCOPED_TRACE(y);
        EXPECT_EQ(png.at(32759, y), blue);
        EXPECT_EQ(png.at(32766, y), red);
        EXPECT_EQ(png.at(32767, y), red);
        EXPECT_EQ(png.at(32779, y), red);
        EXPECT_EQ(png.at(32780, y), blue);
    }
    for (int x : {0, 32767, 39999}) {
        SCOPED_TRACE(x);
        // Column 32767 lies in the vertical stripe and is red in row 829 already; the other two
        // columns turn red only at row 830.
        EXPECT_EQ(png.at(x, 829), x == 32767 ? red : blue);
        EXPECT_EQ(png.at(x, 830), red);
        EXPECT_EQ(png.at(x, 849), red);
    }
}

TEST(SvgDocument, StopsAfterABandWhenAsked) {
    TempFolder folder;
    const auto document = SvgDocument::fromText(drawing(R"(width="400" height="100")"));
    std::vector<double> fractions;
    // This drawing fits in one band, so the callback runs once, with everything done. Even then
    // its false makes writePng return false.
    EXPECT_FALSE(document.writePng(folder / "stopped.png", 400, 100, [&](double fraction) {
        fractions.push_back(fraction);
        return false;
    }));
    EXPECT_EQ(fractions, std::vector<double>{1.0});
}

TEST(SvgDocument, CapsTheRenderingAtTwoToTheTwentyEighthPixels) {
    const auto document = SvgDocument::fromText(drawing(R"(width="10" height="10")"));
    TempFolder folder;
    // The cap is 268,435,456 pixels. 20000 x 20000 makes 400,000,000, and 16385 x 16384 makes
    // 268,451,840, one column too many. A refused PNG must leave no file behind.
    EXPECT_EQ(failureOf([&] { document.rgba(20000, 20000); }), SvgFailure::Kind::TooLarge);
    EXPECT_EQ(failureOf([&] { document.writePng(folder / "big.png", 16385, 16384, {}); }), SvgFailure::Kind::TooLarge);
    EXPECT_FALSE(std::filesystem::exists(folder / "big.png"));
}

TEST(SvgDocument, ReadsNoOtherFileOnlyEmbeddedPictures) {
    TempFolder folder;
    const auto square = SvgDocument::fromText(drawing(R"(width="4" height="4")", R"(<rect width="4" height="4" fill="red"/>)"));
    folder.folder("art/sub");
    for (const char* name : {"outside.png", "art/same.png", "art/sub/inner.png"})
        ASSERT_TRUE(square.writePng(folder / name, 4, 4, {}));
    // The target is resolved from art, so a name inside the drawing's own folder leads out of it.
    std::filesystem::create_symlink("../outside.png", folder / "art/link.png");
    // A text file beside the drawing, which an XInclude would copy into the rendering.
    folder.file("art/notes.txt", "MMMMMMMM");
    const std::string outside = "file://" + (folder / "outside.png").string();
    const std::string embedded = "data:image/png;base64," + base64(testing::readFile(folder / "outside.png"));
    // Each picture has a slot ten pixels wide: same folder, subfolder, parent folder, link, file
    // URL, web address and, last, embedded data. The text has its baseline at row 40, well below
    // them, so a drawn picture and a drawn text can be told apart.
    const std::string body = R"(<image x="0" width="10" height="10" xlink:href="same.png"/>)"
                             R"(<image x="10" width="10" height="10" xlink:href="sub/inner.png"/>)"
                             R"(<image x="20" width="10" height="10" xlink:href="../outside.png"/>)"
                             R"(<image x="30" width="10" height="10" xlink:href="link.png"/>)"
                             R"(<image x="40" width="10" height="10" xlink:href=")" + outside + R"("/>)"
                             R"(<image x="50" width="10" height="10" xlink:href="http://127.0.0.1:9/a.png"/>)"
                             R"(<image x="60" width="10" height="10" xlink:href=")" + embedded + R"("/>)"
                             R"(<text x="0" y="40" font-size="30" fill="black">)"
                             R"(<xi:include xmlns:xi="http://www.w3.org/2001/XInclude" href="notes.txt" parse="text"/>)"
                             R"(</text>)";
    const std::string text = drawing(R"(width="70" height="50")", body);
    folder.file("art/logo.svg", text);

    // A drawing opened from its file has a folder that relative names could be resolved against,
    // one made from text has none. The result must be the same.
    for (const bool isFile : {true, false}) {
        SCOPED_TRACE(isFile ? "from its file" : "from text");
        const auto pixels = (isFile ? SvgDocument::open(folder / "art/logo.svg") : SvgDocument::fromText(text)).rgba(70, 50);
        for (int slot = 0; slot < 7; ++slot) {
            SCOPED_TRACE(slot);
            // Row 5, column slot * 10 + 5 is the middle of a slot. For slot 6 that is byte (350 +
            // 65) * 4 = 1660, with alpha three bytes further on.
            const std::size_t centre = (5 * 70 + slot * 10 + 5) * 4;
            EXPECT_EQ(pixels[centre + 3], slot == 6 ? 255 : 0);
        }
        // The slots end at row 9, so a pixel that is not transparent from row 12 down can only
        // come from the text.
        int inked = 0;
        for (std::size_t row = 12; row < 50; ++row)
            for (std::size_t column = 0; column < 70; ++column) inked += pixels[(row * 70 + column) * 4 + 3] != 0;
        EXPECT_EQ(inked, 0) << "the text file was drawn";
    }
}

TEST(SvgDocument, AFullDiskFailsThePdfWithItsReason) {
    const auto document = SvgDocument::fromText(drawing(R"(width="30" height="30")", R"(<circle r="10" fill="red"/>)"));
    try {
        // On Linux /dev/full can be opened, but each write to it fails with ENOSPC, whose system
        // message must arrive in detail().
        document.writePdf("/dev/full");
        ADD_FAILURE() << "no failure";
    } catch (const SvgFailure& failure) {
        EXPECT_EQ(failure.kind(), SvgFailure::Kind::WriteFailed);
        EXPECT_STREQ(failure.detail(), "No space left on device");
    }
}

TEST(SvgDocument, WritesAOnePagePdfAtTheDrawingsSizeInPoints) {
    TempFolder folder;
    const auto document =
        SvgDocument::fromText(drawing(R"(width="300" height="150.5")", R"(<circle cx="50" cy="50" r="40" fill="red"/>)"));
    document.writePdf(folder / "logo.pdf");
    // One pixel of the drawing becomes one point: 300 stays 300 and is not scaled by 72/96 to 225.
    // The newline after the 1 keeps a count such as 10 from matching.
    const std::string info = testing::commandOutput("pdfinfo " + testing::quoted(folder / "logo.pdf"));
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+1\n)"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page size:\s+300 x 150.5 pts)"))) << info;
}

// A font size in the millions makes librsvg panic, which aborts the process it runs in: only the
// renderer's. Each call on the drawing fails as unreadable, and the next document draws as ever.
TEST(SvgDocument, ADrawingThatCrashesTheRendererFailsAloneAsUnreadable) {
    const std::string panicking =
        drawing(R"(width="200" height="150")", R"(<text x="20" y="40" font-size="4194303.998">Hi</text>)");
    TempFolder folder;
    const std::pair<const char*, std::function<void(const SvgDocument&)>> calls[] = {
        {"PDF", [&](const SvgDocument& document) { document.writePdf(folder / "huge.pdf"); }},
        {"PNG", [&](const SvgDocument& document) { document.writePng(folder / "huge.png", 200, 150, {}); }},
        {"pixels", [&](const SvgDocument& document) { document.rgba(200, 150); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // Loading stands outside failureOf because it must succeed; the crash comes with the
        // rendering. The second call checks that the document gives the same answer once its
        // renderer is gone.
        const auto document = SvgDocument::fromText(panicking);
        EXPECT_EQ(failureOf([&] { call(document); }), SvgFailure::Kind::Unreadable);
        EXPECT_EQ(failureOf([&] { call(document); }), SvgFailure::Kind::Unreadable);
    }
    const auto square = SvgDocument::fromText(drawing(R"(width="4" height="4")", R"(<rect width="4" height="4" fill="red"/>)"));
    EXPECT_EQ(square.rgba(4, 4)[0], 255);
}

// Noise of two dozen octaves over 16 million pixels keeps the renderer busy for a minute or more,
// in little memory: the time limit, or a stop, ends it first.
TEST(SvgDocument, ASlowRenderingEndsAtTheTimeLimitOrAtAStop) {
    // The last raw string needs its own delimiter, svg, because url(#noise)" contains the )" that
    // would end a plain one.
    const std::string slow = drawing(R"(width="4096" height="4096")",
                                     R"(<filter id="noise" x="0" y="0" width="1" height="1">)"
                                     R"(<feTurbulence baseFrequency="0.01" numOctaves="24"/></filter>)"
                                     R"svg(<rect width="4096" height="4096" filter="url(#noise)"/>)svg");
    TempFolder folder;
    RenderOptions limited;
    limited.stepTime = std::chrono::seconds(3);
    const auto late = SvgDocument::fromText(slow, limited);
    // Running out of time is a failure and throws, while a stop asked for by the caller, below,
    // makes the call return false.
    EXPECT_EQ(failureOf([&] { late.writePng(folder / "late.png", 4096, 4096, {}); }), SvgFailure::Kind::Unreadable);

    // Stopped a few polls into the rendering; the document stays stopped.
    std::atomic<bool> isRendering = false;
    std::atomic<int> polls = 0;
    RenderOptions stoppable;
    // Polls count only once isRendering is set, so loading is not stopped. The first four then
    // answer false, the fifth and later ones true, which also holds for the PDF call.
    stoppable.shouldStop = [&] { return isRendering && ++polls > 4; };
    const auto stopped = SvgDocument::fromText(slow, stoppable);
    isRendering = true;
    EXPECT_FALSE(stopped.writePng(folder / "stopped.png", 4096, 4096, {}));
    EXPECT_FALSE(stopped.writePdf(folder / "stopped.pdf"));
}

TEST(SvgDocument, TheRendererStaysWithinItsAddressSpace) {
    if (testing::isUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer's shadow fills any address space limit";
    RenderOptions small;
    small.addressSpace = std::uint64_t{256} << 20;
    const auto document = SvgDocument::fromText(drawing(R"(width="10" height="10")"), small);
    // 400 MB of pixels can't be had, 4 KB can.
    EXPECT_EQ(failureOf([&] { document.rgba(10000, 10000); }), SvgFailure::Kind::TooLarge);
    EXPECT_EQ(document.rgba(32, 32).size(), 32u * 32 * 4);
}

// Starting a renderer costs more than drawing an icon: a thread keeps its renderer for its next
// document, replaces one that ended meanwhile without a word, and takes it along when it ends.
TEST(SvgDocument, AThreadKeepsItsRendererForItsNextDocument) {
    // Earlier tests may have left a renderer with the main thread, so only those that appear from
    // here on are counted.
    const std::set<pid_t> before = renderers();
    const auto ownRenderers = [&] {
        std::set<pid_t> own;
        for (const pid_t renderer : renderers())
            if (!before.contains(renderer)) own.insert(renderer);
        return own;
    };
    const std::string square = drawing(R"(width="4" height="4")", R"(<rect width="4" height="4" fill="red"/>)");
    std::thread([&] {
        EXPECT_EQ(SvgDocument::fromText(square).rgba(4, 4)[0], 255);
        const std::set<pid_t> kept = ownRenderers();
        // A failed ASSERT leaves only this lambda, and it keeps kept.begin() below from being read
        // on an empty set.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(SvgDocument::fromText(square).rgba(4, 4)[0], 255);
        // The same process id shows that the second document started no renderer of its own.
        EXPECT_EQ(ownRenderers(), kept);
        ::kill(*kept.begin(), SIGKILL);
        EXPECT_EQ(SvgDocument::fromText(square).rgba(4, 4)[0], 255);
    }).join();
    EXPECT_TRUE(ownRenderers().empty());
}

}  // namespace quarrix::svg
