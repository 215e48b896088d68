// The built program reaches each tool through its module beside the executable: every command-
// line tool finds its branch, a run loads only what its tool needs (never Qt, and no heavy
// library for a Markdown page), the modules share the core's one copy of the job state, and a
// missing module is a message, not a crash.
#include "catalog/tool.h"
#include "engine/cli.h"
#include "support/pdf_fixtures.h"
#include "support/shell.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace quarrix {

namespace {

using testing::commandOutput;
using testing::shellQuoted;
using testing::TempFolder;

namespace stdfs = std::filesystem;

const stdfs::path program = QUARRIX_BINARY;

void write(const stdfs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The libraries a run opened, as the dynamic linker reports them, one per line.
std::string librariesOpened(const std::string& arguments) {
    return commandOutput("LD_DEBUG=files " + shellQuoted(program.string()) + " " + arguments +
                         " 2>&1 >/dev/null | grep -o 'file=[^ ]*' | sort -u");
}

}  // namespace

TEST(ToolModules, EveryCommandLineToolFindsItsBranch) {
    // Not one valid file among them: each tool gets as far as its branch and fails its file
    // there, which only a loaded module can do.
    TempFolder inputs, outputs;
    for (const char* name : {"a.png", "a.pdf", "a.html", "a.json", "a.lottie", "a.svg", "a.mp4", "a.gif", "a.wav",
                             "a.mp3"})
        write(inputs / name, "not really");
    for (Tool tool : allTools()) {
        if (opensEditor(tool)) continue;
        const std::string name(cliName(tool));
        SCOPED_TRACE(name);
        const std::string out = commandOutput(shellQuoted(program.string()) + " --cli " + name + " " +
                                              shellQuoted(inputs.path().string()) + " --out " +
                                              shellQuoted(outputs.path().string()) + " 2>/dev/null </dev/null");
        EXPECT_TRUE(std::regex_search(out, std::regex("^(✓|✗|–) ", std::regex::multiline))) << out;
        EXPECT_EQ(out.find("can’t be loaded"), std::string::npos) << out;
        EXPECT_EQ(out.find("isn’t available"), std::string::npos) << out;
    }
}

TEST(ToolModules, ARunLoadsOnlyWhatItsToolNeeds) {
    TempFolder work;
    write(work / "page.html", "<h1>Notes</h1><p>Some <b>bold</b> text.</p>");
    const std::string usage = librariesOpened("--cli");
    EXPECT_EQ(usage.find("/quarrix-"), std::string::npos) << usage;
    EXPECT_EQ(usage.find("Qt6"), std::string::npos) << usage;

    const std::string markdown = librariesOpened("--cli markdown " + shellQuoted((work / "page.html").string()));
    EXPECT_NE(markdown.find("quarrix-markdown.so"), std::string::npos) << markdown;
    for (const char* heavy : {"Qt6", "libvips", "libtesseract", "libopencv", "libavcodec", "quarrix-ocr", "quarrix-pdf"})
        EXPECT_EQ(markdown.find(heavy), std::string::npos) << heavy << " in\n" << markdown;
    EXPECT_TRUE(stdfs::exists(work / "page.md"));

    write(work / "a.pdf", "not really");
    const std::string merge = librariesOpened("--cli merge-pdfs " + shellQuoted((work / "a.pdf").string()));
    EXPECT_NE(merge.find("quarrix-pdf.so"), std::string::npos) << merge;
    for (const char* unused : {"Qt6", "libtesseract", "libavcodec", "libopencv", "libvips", "libheif", "quarrix-pdf-pictures"})
        EXPECT_EQ(merge.find(unused), std::string::npos) << unused << " in\n" << merge;
    // A GIF job opens FFmpeg and the quantizer, not the image engine the other media tools bring.
    write(work / "clip.mp4", "not really");
    const std::string gif = librariesOpened("--cli video-to-gif " + shellQuoted((work / "clip.mp4").string()));
    EXPECT_NE(gif.find("quarrix-gif.so"), std::string::npos) << gif;
    for (const char* unused : {"Qt6", "libvips", "libheif", "libexiv2", "quarrix-media.so"})
        EXPECT_EQ(gif.find(unused), std::string::npos) << unused << " in\n" << gif;
}

TEST(ToolModules, ThePdfModuleNeedsNoImageEngine) {
    // Merging, splitting and re-saving load MuPDF; the image engine and the codecs behind it
    // belong to the module of the two tools that go through pictures, and qpdf to a module of its
    // own that a document opens when it needs it.
    const auto needed = [](const char* module) {
        return commandOutput("readelf -d " + shellQuoted((program.parent_path() / module).string()) + " | grep NEEDED");
    };
    const std::string pdf = needed("quarrix-pdf.so");
    EXPECT_NE(pdf.find("libjbig2dec"), std::string::npos) << pdf;
    for (const char* heavy : {"libqpdf", "libgnutls", "libvips", "libheif", "librsvg", "libcairo", "libtesseract", "Qt6"})
        EXPECT_EQ(pdf.find(heavy), std::string::npos) << heavy << " in\n" << pdf;
    const std::string pictures = needed("quarrix-pdf-pictures.so");
    EXPECT_NE(pictures.find("libvips"), std::string::npos) << pictures;
    EXPECT_NE(needed("quarrix-qpdf.so").find("libqpdf"), std::string::npos);
}

TEST(ToolModules, AMergeLoadsQpdfOnlyToPackObjectStreams) {
    TempFolder work;
    const auto plain = testing::writePdf(work / "plain.pdf", testing::letterPages(2));
    const auto again = testing::writePdf(work / "again.pdf", testing::letterPages(1));
    const auto packed = work / "packed.pdf";
    commandOutput("qpdf --object-streams=generate " + shellQuoted(plain.string()) + " " + shellQuoted(packed.string()));
    ASSERT_NE(testing::readFile(packed).find("/ObjStm"), std::string::npos);

    const auto merge = [&](const stdfs::path& second, const char* out) {
        return librariesOpened("--cli merge-pdfs " + shellQuoted(plain.string()) + " " + shellQuoted(second.string()) +
                               " --out " + shellQuoted((work / out).string()));
    };
    const std::string loose = merge(again, "loose");
    for (const char* unused : {"quarrix-qpdf", "libqpdf", "libgnutls"})
        EXPECT_EQ(loose.find(unused), std::string::npos) << unused << " in\n" << loose;
    EXPECT_EQ(testing::readFile(work / "loose" / "Merged.pdf").find("/ObjStm"), std::string::npos);

    // A source with object streams gives a merged file with them, packed by qpdf.
    const std::string streams = merge(packed, "packed");
    EXPECT_NE(streams.find("quarrix-qpdf.so"), std::string::npos) << streams;
    EXPECT_NE(testing::readFile(work / "packed" / "Merged.pdf").find("/ObjStm"), std::string::npos);
}

TEST(ToolModules, ThePdfModuleBorrowsTheTextLayerFromTheRecognitionModule) {
    TempFolder work;
    const std::string picture = (work / "white.png").string();
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -f lavfi -i color=c=white:s=64x48 -frames:v 1 " +
                           shellQuoted(picture)).c_str()),
              0);
    const std::string out = commandOutput("LD_DEBUG=files " + shellQuoted(program.string()) +
                                          " --cli images-to-pdf --ocr " + shellQuoted(picture) + " 2>&1");
    EXPECT_NE(out.find("✓ white.png → "), std::string::npos) << out;
    EXPECT_EQ(out.find("without searchable text"), std::string::npos) << out;
    EXPECT_NE(out.find("quarrix-ocr.so"), std::string::npos) << out;
    EXPECT_TRUE(stdfs::exists(work / "white.pdf"));
}

TEST(ToolModules, ConvertAudioLoadsFFmpegOnlyForTheFilesItsPlainPathLeaves) {
    const stdfs::path sound = program.parent_path() / "quarrix-sound.so";
    const std::string needed = commandOutput("readelf -d " + shellQuoted(sound.string()) + " | grep NEEDED");
    EXPECT_NE(needed.find("libsndfile"), std::string::npos) << needed;
    for (const char* heavy : {"libav", "libsw", "libvips", "libheif", "Qt6", "libopencv"})
        EXPECT_EQ(needed.find(heavy), std::string::npos) << heavy << " in\n" << needed;

    TempFolder work;
    const std::string tone = "ffmpeg -nostdin -v error -f lavfi -i sine=duration=1 ";
    ASSERT_EQ(std::system((tone + shellQuoted((work / "take.wav").string())).c_str()), 0);
    ASSERT_EQ(std::system((tone + "-c:a aac " + shellQuoted((work / "talk.m4a").string())).c_str()), 0);
    const std::string plain =
        librariesOpened("--cli convert-audio --audio-format flac " + shellQuoted((work / "take.wav").string()));
    EXPECT_NE(plain.find("quarrix-sound.so"), std::string::npos) << plain;
    for (const char* unused : {"quarrix-media.so", "libavcodec", "libavformat"})
        EXPECT_EQ(plain.find(unused), std::string::npos) << unused << " in\n" << plain;
    EXPECT_TRUE(stdfs::exists(work / "take.flac"));

    // A source the plain path doesn't read borrows the media module's full conversion.
    const std::string full =
        librariesOpened("--cli convert-audio --audio-format flac " + shellQuoted((work / "talk.m4a").string()));
    EXPECT_NE(full.find("quarrix-media.so"), std::string::npos) << full;
    EXPECT_TRUE(stdfs::exists(work / "talk.flac"));
}

TEST(ToolModules, ModulesShareTheCoresJobState) {
    // Staging and output records, the job control and the processor live once, in the core: a
    // module with its own copy would leave its files out of the clean-up at quit.
    int modules = 0;
    for (const auto& entry : stdfs::directory_iterator(program.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("quarrix-", 0) != 0 || entry.path().extension() != ".so" || name == "quarrix-nautilus.so") continue;
        ++modules;
        const std::string copies = commandOutput(
            "nm -C --defined-only " + shellQuoted(entry.path().string()) +
            " | grep -E ' quarrix::(Staging|OutputPlanner|JobControl|Processor|FileCollector)::' | head -3");
        EXPECT_EQ(copies, "") << name;
    }
    EXPECT_GE(modules, 9);
}

TEST(ToolModules, AMissingModuleIsAMessageNotACrash) {
    // The program and its core alone, without a single module beside them.
    TempFolder bare, work, runtime;
    stdfs::copy_file(program, bare / "quarrix");
    stdfs::copy_file(program.parent_path() / "libquarrix-core.so", bare / "libquarrix-core.so");
    write(work / "page.html", "<p>text</p>");
    const std::string quarrix = shellQuoted((bare / "quarrix").string());

    const std::string out = commandOutput(quarrix + " --cli markdown " + shellQuoted((work / "page.html").string()) +
                                          " 2>/dev/null; echo \"status $?\"");
    EXPECT_NE(out.find("✗ page.html: This tool’s part of Quarrix can’t be loaded (quarrix-markdown.so"), std::string::npos)
        << out;
    EXPECT_NE(out.find("status " + std::to_string(Cli::exitFailures)), std::string::npos) << out;

    const std::string desktop = commandOutput("env -u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=" +
                                              shellQuoted(runtime.path().string()) + " " + quarrix +
                                              " --toggle-pause 2>&1; echo \"status $?\"");
    EXPECT_NE(desktop.find("quarrix-launch.so"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("status 70"), std::string::npos) << desktop;
}

}  // namespace quarrix
