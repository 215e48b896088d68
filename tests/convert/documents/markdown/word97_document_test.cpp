/*
 * Checks the conversion of Word 97 files to Markdown, which relies on LibreOffice's soffice
 * program. One test hides the program by changing PATH and expects the file to be reported as
 * unreadable. The others share a fixture that skips them when soffice is not installed and that
 * makes its .doc files by running soffice on a small OpenDocument text. They check the converted
 * text, a damaged file and a job stopped beforehand.
 */
#include "convert/documents/markdown/markdown_ops.h"

#include "catalog/tool_error.h"
#include "platform/process/child_process.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace quarrix::MarkdownOps {
namespace {

using testing::TempFolder;

// A flat OpenDocument text: a heading, a paragraph with bold and italic runs, a two-item list.
constexpr const char* flatOdt = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
  <text:list-style style:name="L"><text:list-level-style-bullet text:level="1" text:bullet-char="•"/></text:list-style>
 </office:automatic-styles>
 <office:body><office:text>
  <text:h text:outline-level="1">Quarterly notes</text:h>
  <text:p>Plain, <text:span text:style-name="B">bold</text:span> and <text:span text:style-name="I">slanted</text:span>.</text:p>
  <text:list text:style-name="L">
   <text:list-item><text:p>first point</text:p></text:list-item>
   <text:list-item><text:p>second point</text:p></text:list-item>
  </text:list>
 </office:text></office:body>
</office:document>)";

// Runs with PATH pointing at an empty folder, as on a computer without LibreOffice.
class WithoutPrograms {
public:
    explicit WithoutPrograms(const std::filesystem::path& emptyFolder) {
        // Copied into a string, because the pointer from getenv may no longer be valid once setenv
        // has replaced the value.
        if (const char* path = std::getenv("PATH")) m_saved = path;
        ::setenv("PATH", emptyFolder.c_str(), 1);
    }
    // PATH belongs to the whole process, so it has to be put back for the tests that run later and
    // look for soffice.
    ~WithoutPrograms() {
        if (m_saved) ::setenv("PATH", m_saved->c_str(), 1);
    }

private:
    std::optional<std::string> m_saved;
};

// The message names the file without its folder, so a caller can pass a path anywhere in a
// temporary folder.
void expectUnreadable(const std::filesystem::path& file, const JobControl* control = nullptr) {
    try {
        (void)markdown(file, control, {});
        ADD_FAILURE() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
        // what() is compared with a std::string, so the characters are compared and not the
        // pointers.
        EXPECT_EQ(error.what(), "Couldn’t read “" + file.filename().string() + "”.");
    }
}

TEST(Word97Document, UnreadableWithoutLibreOffice) {
    TempFolder folder;
    const auto document = folder.file("old.doc", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    // A named object, since a temporary would restore PATH before the conversion starts. Declared
    // after the folder, it is destroyed first, so PATH is back before the empty folder goes.
    const WithoutPrograms noPrograms(folder.folder("bin"));
    expectUnreadable(document);
}

class Word97WithLibreOffice : public ::testing::Test {
protected:
    // Skipping in SetUp keeps the test body from running, which is why makeWord97() can use the
    // result of findProgram() without checking it.
    void SetUp() override {
        if (!process::findProgram("soffice")) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    }

    // A Word 97 file made by LibreOffice itself from the flat OpenDocument above.
    std::filesystem::path makeWord97(const std::string& name) const {
        // Source, profile and result have folders of their own, so "documents" ends up holding
        // nothing but the .doc.
        const auto source = m_folder.file("source/" + name + ".fodt", flatOdt);
        // A private profile keeps the run apart from the settings, and from a running instance, of
        // the user's own LibreOffice.
        const auto profile = m_folder.folder("profile");
        const process::RunResult result = process::run(
            {process::findProgram("soffice")->string(), "-env:UserInstallation=file://" + profile.string(), "--headless",
             "--norestore", "--convert-to", "doc:MS Word 97", "--outdir", m_folder.folder("documents").string(),
             source.string()},
            // LibreOffice's first start with a fresh profile can take minutes on a busy machine.
            {.timeLimit = std::chrono::minutes(5)});
        // Shows that the program ended by itself and not at the time limit. It does not show that
        // a file was written, so the caller checks for that.
        EXPECT_EQ(result.outcome, process::Outcome::Exited);
        return m_folder / "documents" / (name + ".doc");
    }

    TempFolder m_folder;
};

TEST_F(Word97WithLibreOffice, ConvertsThroughDocx) {
    // The space in the name also checks that paths reach soffice as single arguments.
    const auto document = makeWord97("Quarterly report");
    // Fatal, because the steps after it would only report follow-up errors if the .doc had not
    // been made.
    ASSERT_TRUE(std::filesystem::exists(document));
    EXPECT_EQ(markdown(document, nullptr, {}),
              "# Quarterly notes\n\nPlain, **bold** and *slanted*.\n\n- first point\n- second point\n");
    // Nothing is left beside the source: the DOCX lived in a private folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(document.parent_path()), {}), 1);
}

TEST_F(Word97WithLibreOffice, DamagedFileIsUnreadable) {
    // The same eight leading bytes as in the test without LibreOffice, then 600 zeros. The error
    // must be the same although the program is there this time.
    expectUnreadable(m_folder.file("damaged.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\0')));
}

TEST_F(Word97WithLibreOffice, StopEndsTheConversion) {
    const auto document = makeWord97("stopped");
    // Cancelled before the conversion begins, so the outcome does not depend on timing. The error
    // must say Stopped, not Unreadable, even though no text was produced.
    JobControl control;
    control.cancel();
    try {
        (void)markdown(document, &control, {});
        ADD_FAILURE() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Stopped);
    }
}

}  // namespace
}  // namespace quarrix::MarkdownOps
