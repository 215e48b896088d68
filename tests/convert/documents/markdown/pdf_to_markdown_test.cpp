/*
 * Checks how PDF pages turn into Markdown, for the most part by writing a small PDF by hand,
 * running markdown() on it and comparing the whole result. line() makes the content streams,
 * writeTextPdf() wraps them in a complete file with its cross-reference table, and a TempFolder
 * holds that file while the test runs. The lone-bullet test needs no PDF: it hands PdfLine values
 * straight to pdfBlocks() and assemble(). Further tests cover link annotations, pages without a
 * text layer and a file that cannot be read.
 */
#include "convert/documents/markdown/pdf_to_markdown.h"

#include "catalog/tool_error.h"
#include "convert/documents/markdown/markdown_ops.h"
#include "support/mini_pdf.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quarrix::MarkdownOps {
namespace {

using testing::TempFolder;

// A link annotation of the first page: its area in PDF space (y up) and its action.
struct PageLink {
    double x0, y0, x1, y1;
    // Pasted unchanged after /A in the annotation, so it has to be a complete dictionary.
    std::string action;  // "<< /S /URI /URI (…) >>"
};

// A PDF whose pages draw the given content streams with Helvetica (F1), Helvetica-Bold (F2) and
// Courier (F3), on Letter pages.
std::filesystem::path writeTextPdf(const std::filesystem::path& file, const std::vector<std::string>& contents,
                                   const std::vector<PageLink>& firstPageLinks = {}) {
    // The object at index i gets the number i + 1, so the fonts are objects 3, 4 and 5, as the
    // page resources name them. The page tree, object 2, stays blank until the numbers of the
    // pages are known.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"};
    std::string kids;
    for (const auto& content : contents) {
        // The page is about to be pushed, so its number is size() + 1 and its content stream
        // follows at size() + 2. The first page is object 6 with content 7, the second is object 8
        // with content 9.
        kids += std::to_string(objects.size() + 1) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
                          "/F2 4 0 R /F3 5 0 R >> >> /Contents " + std::to_string(objects.size() + 2) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(contents.size()) + " >>";
    if (!firstPageLinks.empty()) {
        std::string annotations;
        for (const auto& link : firstPageLinks) {
            objects.push_back("<< /Type /Annot /Subtype /Link /Rect [" + std::to_string(link.x0) + " " + std::to_string(link.y0) +
                              " " + std::to_string(link.x1) + " " + std::to_string(link.y1) + "] /Border [0 0 0] /A " +
                              link.action + " >>");
            // The annotation has been pushed by now, so size() is its own number.
            annotations += std::to_string(objects.size()) + " 0 R ";
        }
        // Index 5 is object 6, the first page, so links need at least one content stream. The
        // reference is taken after the annotations are pushed, because a growing vector would
        // leave it dangling.
        std::string& page = objects[5];
        // Two characters before the end is just ahead of the closing ">>", so the entry lands
        // inside the page dictionary.
        page.insert(page.size() - 2, "/Annots [" + annotations + "] ");
    }
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t index = 0; index < objects.size(); ++index) {
        // Taken before the object is appended, so it is the byte position where "N 0 obj" starts,
        // which is what the cross-reference table must hold.
        offsets.push_back(pdf.size());
        pdf += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        const std::string number = std::to_string(offset);
        // A cross-reference entry is exactly 20 bytes: ten digits of offset, padded with zeros,
        // and the ten characters after them.
        pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // caller opens it.
    std::ofstream(file, std::ios::binary) << pdf;
    return file;
}

// One line of text at (72, y) from the top of the page.
std::string line(const std::string& text, double y, int size = 12, const char* font = "F1") {
    // PDF counts y upward from the bottom of the 792-point page, so y = 60 becomes 732. The text
    // goes into the string literal unescaped: escapes such as \225 work, but an unbalanced
    // parenthesis would break the stream.
    return "BT /" + std::string(font) + " " + std::to_string(size) + " Tf 72 " + std::to_string(792 - y) + " Td (" + text +
           ") Tj ET\n";
}

TEST(PdfToMarkdown, HeadingsListsHyphensAndParagraphEnds) {
    TempFolder folder;
    std::string page = line("Main Title", 60, 24) + line("Second Level", 100, 18) + line("Third Level", 130, 14) +
                       line("Body text runs on across the full width of the page in twelve pt", 160) +
                       line("and it continues here with one more word that is written inter-", 175) +
                       line("national and it ends short.", 190) +
                       line("After a large gap, a new paragraph starts on this line here and", 250) +
                       line("ends.", 265) +
                       line("\\225 First point of the list, written long enough to fill a line", 290) +
                       line("joined to the item on its second line", 305) + line("1. A numbered line is only text", 330) +
                       line("Bold words", 350, 12, "F2") +
                       line("Capital after a hyphen joins with a space: the word is inter-", 380) +
                       line("National stays apart.", 395) + line("Put the <mime-type> element inside <mime-info>.", 425);
    const auto file = writeTextPdf(folder / "doc.pdf", {page});
    EXPECT_EQ(markdown(file, nullptr, {}),
              "# Main Title\n\n## Second Level\n\n### Third Level\n\n"
              "Body text runs on across the full width of the page in twelve pt and it continues here with one more "
              "word that is written inter-national and it ends short.\n\n"
              "After a large gap, a new paragraph starts on this line here and ends.\n\n"
              "- First point of the list, written long enough to fill a line joined to the item on its second line\n\n"
              "1\\. A numbered line is only text\n\n**Bold words**\n\n"
              "Capital after a hyphen joins with a space: the word is inter- National stays apart.\n\n"
              "Put the \\<mime-type> element inside \\<mime-info>.\n");
}

// Some producers place a bullet as a line of its own beside its text, on the same baseline.
TEST(PdfToMarkdown, LoneBulletsJoinTheTextOnTheirBaseline) {
    // Builds a line from its text and box with default font traits, so position and size alone
    // decide the outcome.
    const auto placed = [](std::string text, double x, double y, double width, double height = 12) {
        return PdfLine{StyledText{{StyledRun{std::move(text), FontTraits{}}}}, x, y, width, height};
    };
    const std::string wide = "A body line long enough to set the widest line of this page";
    struct Case {
        const char* name;
        std::vector<PdfLine> lines;
        std::string expected;
    };
    // In the second case both bullets come before both texts, so the first bullet has to look past
    // the second to find "One" at y = 100. In the third, the y values differ but y plus height is
    // 112 for both, 102 + 10 and 100 + 12. The last two cases keep the bullet as a paragraph of
    // its own.
    const Case cases[] = {
        {"bullet then its text", {placed(wide, 72, 80, 400), placed("\u2022", 72, 100, 5), placed("First point", 90, 100, 380)},
         wide + "\n\n- First point\n"},
        {"text found past another bullet's line",
         {placed("\u2022", 72, 100, 5), placed("\u2022", 72, 114, 5), placed("One", 90, 100, 380), placed("Two", 90, 114, 380)},
         "- One\n- Two\n"},
        {"bullet glyph a little lower than the text", {placed("\u25CF", 72, 102, 6, 10), placed("Point", 90, 100, 380)}, "- Point\n"},
        {"text on another baseline stays apart", {placed("\u2022", 72, 100, 5), placed("Far below", 90, 140, 380)},
         "\u2022\n\nFar below\n"},
        {"text left of the bullet stays apart", {placed("\u2022", 300, 100, 5), placed("Left", 72, 100, 200)}, "\u2022\n\nLeft\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(assemble(pdfBlocks(c.lines)), c.expected);
    }
}

// Text under a link to a web address becomes a Markdown link; a link to a page of the document
// leaves its text as it is.
TEST(PdfToMarkdown, WebLinksKeepTheirAddress) {
    TempFolder folder;
    // The baseline at 100 from the top is y = 692, inside both link areas (685 to 705). In
    // 12-point Helvetica "Visit " is about 26 points wide, so "the site" runs from about 98 to 137
    // and "today" from about 140 to 169. The two rectangles cover just those words.
    const std::string page = line("Visit the site today and read on in the rest of this long line", 100) + line("Short.", 115);
    const auto file = writeTextPdf(folder / "links.pdf", {page},
                                   {{97, 685, 136, 705, "<< /S /URI /URI (https://example.com/docs) >>"},
                                    {140, 685, 170, 705, "<< /S /GoTo /D [6 0 R /Fit] >>"}});
    EXPECT_EQ(markdown(file, nullptr, {}), "Visit [the site](https://example.com/docs) today and read on in the rest of this long line Short.\n");
}

TEST(PdfToMarkdown, PagesWithoutTextAreRecognised) {
    TempFolder folder;
    const auto file = folder / "scan.pdf";
    testing::MiniPage text;
    text.text = "A page with a text layer of its own";
    // Three pages: one with a text layer, one whose words are in a picture, and a blank one that
    // must not make the conversion fail.
    testing::writeMiniPdf(file, {text, testing::scannedPage(folder.path(), "scan", "Scanned words"), testing::MiniPage{}});
    const std::string result = markdown(file, nullptr, {});
    // Searches for the two texts instead of comparing the whole result; on failure the result is
    // printed.
    EXPECT_NE(result.find("A page with a text layer of its own\n\n"), std::string::npos) << result;
    EXPECT_NE(result.find("Scanned words"), std::string::npos) << result;
}

TEST(PdfToMarkdown, DamagedFilesAreUnreadable) {
    TempFolder folder;
    // A normal return is reported by ADD_FAILURE, and an exception of another type leaves the test
    // and fails it too.
    try {
        (void)markdown(folder.file("bad.pdf", "%PDF-1.4 nothing here"), nullptr, {});
        ADD_FAILURE() << "no error";
    } catch (const ToolError& error) {
        EXPECT_EQ(error.kind(), ToolError::Kind::Unreadable);
    }
}

}  // namespace
}  // namespace quarrix::MarkdownOps
