#include "convert/documents/markdown/markdown_ops.h"

#include "catalog/tool_error.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace quarrix::MarkdownOps {
namespace {

using testing::TempFolder;

TEST(MarkdownOps, DispatchesByExtensionInAnyCase) {
    TempFolder folder;
    EXPECT_EQ(markdown(folder.file("NOTES.TXT", "• a\n• b"), nullptr, {}), "- a\n- b\n");
    EXPECT_EQ(markdown(folder.file("Index.HTM", "<h1>T</h1>"), nullptr, {}), "# T\n");
    EXPECT_EQ(markdown(folder.file("empty.txt", ""), nullptr, {}), "");
    EXPECT_TRUE(isMarkdown("notes.markdown"));
    EXPECT_TRUE(isMarkdown("NOTES.MD"));
    EXPECT_FALSE(isMarkdown("notes.txt"));
    EXPECT_FALSE(isMarkdown("md"));
}

TEST(MarkdownOps, ReadsOldEncodings) {
    TempFolder folder;
    EXPECT_EQ(markdown(folder.file("old.txt", "\x93quoted\x94 caf\xE9"), nullptr, {}), "\u201Cquoted\u201D caf\u00E9\n");
    EXPECT_EQ(plainText(folder.file("wide.md", std::string("\xFF\xFE#\0 \0T\0", 8))), "T\n");
}

TEST(MarkdownOps, Failures) {
    TempFolder folder;
    struct Case {
        const char* name;
        std::filesystem::path file;
        ToolError::Kind kind;
        const char* message;
    };
    const Case cases[] = {
        {"missing file", folder / "gone.txt", ToolError::Kind::Unreadable, "Couldn’t read “gone.txt”."},
        {"folder", folder.folder("dir.html"), ToolError::Kind::Unreadable, "Couldn’t read “dir.html”."},
        {"damaged PDF", folder.file("a.pdf", "%PDF"), ToolError::Kind::Unreadable, "Couldn’t read “a.pdf”."},
        {"not a package", folder.file("a.docx", "PK"), ToolError::Kind::Unreadable, "Couldn’t read “a.docx”."},
        {"other kinds", folder.file("a.pages", "x"), ToolError::Kind::Unsupported,
         "Converting PAGES files to Markdown isn’t supported yet."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            (void)markdown(c.file, nullptr, {});
            ADD_FAILURE() << "no error";
        } catch (const ToolError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    EXPECT_THROW((void)plainText(folder / "gone.md"), ToolError);
}

}  // namespace
}  // namespace quarrix::MarkdownOps
