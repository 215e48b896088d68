// The Markdown tool end to end through the real binary, on small generated documents.
#include "support/shell.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>

namespace quarrix {
namespace {

using testing::TempFolder;

// What one run printed on standard output and its exit status, which stays -1 unless the run ended
// normally.
struct Transcript {
    std::string out;
    int status = -1;
};

// Runs the program through the shell with errors discarded and an empty input. The output goes to
// a separate temporary folder, so it never shows up among the documents under test. Paths are only
// wrapped in single quotes, so they must not contain one.
Transcript runMarkdownTool(const std::vector<std::filesystem::path>& files) {
    TempFolder streams;
    std::string command = std::string("'") + QUARRIX_BINARY + "' --cli markdown";
    for (const auto& file : files) command += " '" + file.string() + "'";
    command += " >'" + (streams / "out").string() + "' 2>/dev/null </dev/null";
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, so the code has to be taken out of it.
    // The output is read before the temporary folder goes away at the end of the function.
    return {testing::readFile(streams / "out"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

TEST(MarkdownTool, HtmlBecomesMarkdownAndMarkdownBecomesText) {
    TempFolder folder;
    // Each document has its own folder because the names would clash: the HTML and the text file
    // both become notes.md, which is also the name of the Markdown input.
    const auto html = folder.file("html/notes.html", "<h1>Notes</h1><p>See <a href=\"x.html\">this</a></p>");
    const auto markdown = folder.file("md/notes.md", "# Notes\n\n- [x] done\n");
    const auto text = folder.file("txt/notes.TXT", "• one\n• two");

    const auto transcript = runMarkdownTool({html, markdown, text});
    EXPECT_EQ(transcript.status, 0);
    EXPECT_EQ(testing::readFile(folder / "html/notes.md"), "# Notes\n\nSee [this](x.html)\n");
    EXPECT_EQ(testing::readFile(folder / "md/notes.txt"), "Notes\n\n☑ done\n");
    EXPECT_EQ(testing::readFile(folder / "txt/notes.md"), "- one\n- two\n");
    EXPECT_NE(transcript.out.find("notes.md → " + (folder / "md/notes.txt").string() + "  (Markdown → plain text)"),
              std::string::npos)
        << transcript.out;
}

TEST(MarkdownTool, NeverOverwritesAndSkipsEmptyDocuments) {
    TempFolder folder;
    const auto html = folder.file("notes.html", "<p>new</p>");
    folder.file("notes.md", "keep me");
    // Holds characters but no text to convert: the script's code doesn't count, nor does a
    // paragraph of white space.
    const auto blank = folder.file("blank.html", "<script>only code</script>  <p> </p>");
    const auto blankMarkdown = folder.file("blank.md", "\n\n");
    const auto emptyMarkdown = folder.file("empty.md");

    const auto transcript = runMarkdownTool({html, blank, blankMarkdown, emptyMarkdown});
    EXPECT_EQ(transcript.status, 0);
    EXPECT_EQ(testing::readFile(folder / "notes.md"), "keep me");
    EXPECT_EQ(testing::readFile(folder / "notes 2.md"), "new\n");
    // The input blank.md already takes the plain name, so a file wrongly written for blank.html
    // would be called "blank 2.md".
    EXPECT_FALSE(std::filesystem::exists(folder / "blank 2.md"));
    EXPECT_FALSE(std::filesystem::exists(folder / "blank.txt"));
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.txt"));
    // Empty Markdown is skipped as empty HTML is, with no empty text file beside it.
    for (const char* line : {"– blank.html: No text found", "– blank.md: No text found", "– empty.md: No text found"})
        EXPECT_NE(transcript.out.find(line), std::string::npos) << line << " in " << transcript.out;
}

TEST(MarkdownTool, AWriteThatFailsNamesTheOutputNotItsStagingFolder) {
    TempFolder folder;
    std::string page = "<p>";
    // Five bytes a word make 10,000 bytes of text, far above the limit, so the Markdown can't fit
    // either.
    for (int word = 0; word < 2000; ++word) page += "word ";
    const auto html = folder.file("long.html", page + "</p>");
    // A file size limit of 1 KiB makes the write fail as a full disk would, without one.
    const std::string command = "ulimit -f 1; trap '' XFSZ; '" + std::string(QUARRIX_BINARY) + "' --cli markdown '" +
                                html.string() + "' 2>/dev/null </dev/null";
    // Bash is named because it counts the limit in units of 1024 bytes, where other shells may use
    // 512. With the signal ignored, the program sees a failed write instead of being killed.
    const std::string out = testing::commandOutput("bash -c " + testing::shellQuoted(command));
    EXPECT_NE(out.find("✗ long.html: Couldn’t save “long.md” (File too large)."), std::string::npos) << out;
    EXPECT_EQ(out.find(".quarrix-"), std::string::npos) << out;
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"long.html"});
}

TEST(MarkdownTool, WordProcessorDocumentsConvertAndDamagedOnesFailClearly) {
    TempFolder folder;
    const auto rtf = folder.file("letter.rtf", "{\\rtf1 {\\b Dear} reader\\par}");
    // Just the first two letters of a zip file, and below only the header line of a PDF: the
    // endings are right but there is no document behind them.
    const auto docx = folder.file("report.docx", "PK");
    const auto pdf = folder.file("scan.pdf", "%PDF-1.4");
    // Random bytes named .doc: LibreOffice would take them for plain text and give garbage.
    std::string noise(4096, '\0');
    // A fixed formula instead of a random source, so each run sees the same bytes: 13, then 151,
    // and so on. The pattern covers all values from 0 to 250 and repeats after 251 bytes.
    for (std::size_t at = 0; at < noise.size(); ++at) noise[at] = static_cast<char>((at * 7919 + 13) % 251);
    const auto doc = folder.file("memo.doc", noise);
    const auto transcript = runMarkdownTool({rtf, docx, pdf, doc});
    // One failed file is enough for status 2, though the letter in the same run is still
    // converted.
    EXPECT_EQ(transcript.status, 2);
    EXPECT_EQ(testing::readFile(folder / "letter.md"), "**Dear** reader\n");
    EXPECT_NE(transcript.out.find("report.docx: Couldn’t read “report.docx”."), std::string::npos) << transcript.out;
    EXPECT_NE(transcript.out.find("scan.pdf: Couldn’t read “scan.pdf”."), std::string::npos) << transcript.out;
    EXPECT_NE(transcript.out.find("memo.doc: Couldn’t read “memo.doc”."), std::string::npos) << transcript.out;
    EXPECT_FALSE(std::filesystem::exists(folder / "report.md"));
    EXPECT_FALSE(std::filesystem::exists(folder / "memo.md"));
}

}  // namespace
}  // namespace quarrix
