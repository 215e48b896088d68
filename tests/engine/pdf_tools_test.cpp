// The PDF tools end to end through the command line, checked with qpdf and poppler's tools.
#include "platform/pdf/pdf_bitmap.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_image.h"
#include "convert/job/output_planner.h"
#include "support/pdf_fixtures.h"
#include "support/cli_run.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <random>

namespace quarrix {
namespace {

using testing::commandOutput;
using testing::quoted;
using testing::TempFolder;
using testing::contains;
using testing::runCli;
using Transcript = testing::CliRun;
namespace stdfs = std::filesystem;

// pdfinfo pads its columns; runs of spaces become one.
std::string info(const std::string& arguments) {
    // A space is dropped when the one before it was kept, so "Pages:           6" becomes "Pages:
    // 6" and the checks need not know pdfinfo's column widths. Line breaks pass through, so a
    // match stays within its line.
    std::string squeezed;
    for (char c : commandOutput("pdfinfo " + arguments))
        if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
    return squeezed;
}

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const stdfs::path& file) {
    const std::string bytes = testing::readFile(file);
    // PNG stores numbers with the high byte first: 1275 is the bytes 00 00 04 FB, and 4 × 256 +
    // 251 gives it back. The cast to an unsigned byte comes before the shift, because a char from
    // 0x80 up may be negative and would fill the higher bits with ones.
    const auto number = [&](size_t at) {
        return (std::uint8_t(bytes[at]) << 24) | (std::uint8_t(bytes[at + 1]) << 16) |
               (std::uint8_t(bytes[at + 2]) << 8) | std::uint8_t(bytes[at + 3]);
    };
    // The header is 8 bytes of signature, 4 of chunk length and 4 of chunk type, so the width
    // starts at byte 16 and the height at byte 20. A file too short to hold them gives 0 × 0,
    // which fails the size comparison instead of reading past the end.
    return bytes.size() > 24 ? std::pair<int, int>(number(16), number(20)) : std::pair<int, int>(0, 0);
}

// Makes a test picture by placing samples on a one-page PDF and rendering that page at the same
// pixel size, one point to a pixel. The extension picks the encoder: ".png" writes a PNG, anything
// else a JPEG of quality 85.
stdfs::path picture(const TempFolder& folder, const std::string& name, int width, int height) {
    std::vector<std::uint8_t> samples(static_cast<size_t>(width) * height * 3);
    // The fixed seed gives the same noise on each run, so the file sizes and bytes the tests
    // depend on don't change from run to run.
    std::mt19937 random(3);
    // The largest sample is 198 + 49 = 247, so the cast to a byte never wraps.
    for (size_t index = 0; index < samples.size(); ++index)
        samples[index] = static_cast<std::uint8_t>(index % 199 + random() % 50);
    pdf::Document page = pdf::Document::create();
    page.addImagePage(pdf::Image::fromPixels(width, height, 3, samples), {double(width), double(height)},
                      {0, 0, double(width), double(height)});
    const stdfs::path file = folder / name;
    if (file.extension() == ".png")
        page.render(0, width, height).writePng(file);
    else
        page.render(0, width, height).writeJpeg(file, 85);
    return file;
}

TEST(PdfTools, PdfToImagesNamesPagesAndRendersAtTheDpi) {
    TempFolder folder;
    // A hundred pages is the smallest count that needs three digits. A page of 72 points at 72 dpi
    // comes out 72 pixels wide, which keeps rendering this many cheap.
    std::vector<testing::FixturePage> tiny(100, testing::FixturePage{72, 72, 0, "x"});
    const auto many = testing::writePdf(folder / "x.pdf", tiny);
    const Transcript run = runCli({"pdf-to-images", "--dpi", "72", many.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(contains(run.out, "(100 pages)")) << run.out;
    // Zero padding makes name order the same as page order, which the checks of the first and last
    // entry rely on.
    const auto pages = folder.entries("x pages");
    ASSERT_EQ(pages.size(), 100u);
    EXPECT_EQ(pages.front(), "x page 001.png");
    EXPECT_EQ(pages.back(), "x page 100.png");

    // One page still gets the two-digit number "01". No --dpi is given, so the size below also
    // pins the default: a Letter page is 8.5 × 11 inches, and at 150 dpi that is 1275 × 1650
    // pixels.
    testing::writePdf(folder / "letter" / "report.pdf", testing::letterPages(1));
    folder.folder("letter/report pages");
    const Transcript letter = runCli({"pdf-to-images", (folder / "letter" / "report.pdf").string()});
    EXPECT_TRUE(contains(letter.out, "(1 page)")) << letter.out;
    // The taken folder name gets a number.
    EXPECT_EQ(pngSize(folder / "letter" / "report pages 2" / "report page 01.png"), std::pair(1275, 1650));

    // A 200-inch page at 300 dpi is 60000 pixels square.
    const auto huge = testing::writePdf(folder / "huge" / "poster.pdf", {testing::FixturePage{14400, 14400, 0, "x"}});
    const Transcript tooLarge = runCli({"pdf-to-images", "--dpi", "300", huge.string()});
    // Status 2 marks a run in which an input failed or was left out of the result. A file skipped
    // because it is already small enough ends with 0, as the compress test below shows.
    EXPECT_EQ(tooLarge.status, 2);
    EXPECT_TRUE(contains(tooLarge.out, "The result would be too large")) << tooLarge.out;
}

TEST(PdfTools, SplitWritesOnePdfPerPage) {
    TempFolder folder;
    const auto file = testing::writePdf(folder / "report.pdf", testing::letterPages(12));
    const Transcript run = runCli({"split-pdf", file.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.out, "(12 pages)")) << run.out;
    // The list is asserted to hold 12 names before index 11 is read; with fewer, the test stops
    // here rather than reading past the end.
    const auto pages = folder.entries("report split");
    ASSERT_EQ(pages.size(), 12u);
    EXPECT_EQ(pages[11], "report page 12.pdf");
    // Names alone would not show a page written to the wrong file, so the fifth file's text is
    // read back too.
    EXPECT_TRUE(contains(commandOutput("pdftotext " + quoted(folder / "report split" / "report page 05.pdf") + " -"),
                         "Page 5"));
}

TEST(PdfTools, MergeCombinesAndReportsALockedInput) {
    TempFolder folder;
    const auto a = testing::writePdf(folder / "a.pdf", testing::letterPages(1));
    const auto b = testing::writePdf(folder / "b.pdf", testing::letterPages(2));
    const auto c = testing::writePdf(folder / "c.pdf", testing::letterPages(3));
    // The inputs have 1, 2 and 3 pages, so a lost or doubled document changes the total of 6.
    const Transcript run = runCli({"merge-pdfs", a.string(), b.string(), c.string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.out, "Merged.pdf  (3 PDFs merged)")) << run.out;
    EXPECT_TRUE(contains(commandOutput("qpdf --check " + quoted(folder / "Merged.pdf")), "No syntax or stream encoding errors"));
    EXPECT_TRUE(contains(info(quoted(folder / "Merged.pdf")), "Pages: 6"));

    // The locked file is b.pdf saved again with a password that the merge is not given. Losing its
    // 2 pages leaves 1 + 3 = 4 in the second merge.
    pdf::Document plain = pdf::Document::open(b);
    plain.save(folder / "locked.pdf", {pdf::Encryption::Aes256, "pw", false});
    const Transcript withLocked = runCli({"merge-pdfs", a.string(), (folder / "locked.pdf").string(), c.string()});
    // The merged file stands, but a script must be able to tell it lost a document.
    EXPECT_EQ(withLocked.status, 2);
    // Merged.pdf from the first run is still in the folder, so this one takes the next free name
    // instead of overwriting it.
    EXPECT_TRUE(contains(withLocked.out, "Merged 2.pdf  (Skipped: locked.pdf: The PDF is password-protected."))
        << withLocked.out;
    EXPECT_TRUE(contains(info(quoted(folder / "Merged 2.pdf")), "Pages: 4"));
}

TEST(PdfTools, RotateAddsToEachPagesRotation) {
    TempFolder folder;
    const auto file = testing::writePdf(folder / "a.pdf", {{612, 792, 0, "A"}, {612, 792, 90, "B"}});
    const Transcript run = runCli({"rotate-pdf", "--pdf-rotate", "left", file.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    // A left turn takes 90 degrees off what the page already has: 0 becomes 270 and 90 becomes 0.
    // Setting an absolute rotation would show the same number for both pages.
    const std::string pages = info("-f 1 -l 2 " + quoted(folder / "a-rotated.pdf"));
    EXPECT_TRUE(contains(pages, "Page 1 rot: 270")) << pages;
    EXPECT_TRUE(contains(pages, "Page 2 rot: 0")) << pages;
}

TEST(PdfTools, ProtectEncryptsWithAes256) {
    TempFolder folder;
    const auto file = testing::writePdf(folder / "a.pdf", testing::letterPages(1));
    // The file ends in a line break but the password handed to qpdf below does not, so the tool
    // has to drop the line end when it reads the password.
    const auto passwordFile = folder.file("password.txt", "correct horse\n");
    const Transcript run = runCli({"protect-pdf", "--password-file", passwordFile.string(), file.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string target = quoted(folder / "a-protected.pdf");
    const std::string encryption = commandOutput("qpdf --password='correct horse' --show-encryption " + target);
    // Revision 6 and AESv3 are how the PDF standard's AES-256 encryption shows up in qpdf's
    // listing.
    EXPECT_TRUE(contains(encryption, "R = 6")) << encryption;
    EXPECT_TRUE(contains(encryption, "AESv3")) << encryption;
    // The text must be out of reach without the password and readable with it. The pair rules out
    // both a file that is merely labelled as encrypted and one whose contents were ruined.
    EXPECT_FALSE(contains(commandOutput("pdftotext " + target + " - 2>/dev/null"), "Page 1"));
    EXPECT_TRUE(contains(commandOutput("pdftotext -upw 'correct horse' " + target + " -"), "Page 1"));

    const Transcript noPassword = runCli({"protect-pdf", file.string()});
    EXPECT_TRUE(contains(noPassword.out, "a.pdf: No password was given")) << noPassword.out;
}

TEST(PdfTools, ImagesToPdfEmbedsTheJpegOnFittingPages) {
    TempFolder folder;
    const auto jpeg = picture(folder, "x.jpg", 400, 300);
    const auto png = picture(folder, "y.png", 30, 40);
    const Transcript run = runCli({"images-to-pdf", jpeg.string(), png.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(contains(run.out, "Images.pdf  (2 images → 1 PDF)")) << run.out;
    const std::string list = commandOutput("pdfimages -list " + quoted(folder / "Images.pdf"));
    EXPECT_TRUE(contains(list, "jpeg")) << list;
    // The whole JPEG file must appear byte for byte inside the PDF. Decoding the picture and
    // encoding it again would lose quality and fail here.
    EXPECT_TRUE(contains(testing::readFile(folder / "Images.pdf"), testing::readFile(jpeg)));
    const std::string pages = info("-f 1 -l 2 " + quoted(folder / "Images.pdf"));
    // The default page is A4, turned to suit its picture: the 400 × 300 JPEG gets a landscape page
    // and the 30 × 40 PNG a portrait one.
    EXPECT_TRUE(contains(pages, "Page 1 size: 842 x 595 pts")) << pages;
    EXPECT_TRUE(contains(pages, "Page 2 size: 595 x 842 pts")) << pages;

    // With "fit" the page takes the picture's shape and A4's long side: 842 × 30 / 40 = 631.5
    // points wide. With one PDF per image, the file is named after its picture instead of
    // "Images".
    const Transcript single = runCli({"images-to-pdf", "--one-per-image", "--page", "fit", png.string()});
    EXPECT_EQ(single.status, 0) << single.out;
    EXPECT_TRUE(contains(info(quoted(folder / "y.pdf")), "631.5 x 842 pts"));
}

TEST(PdfTools, CompressShrinksAScanAndSkipsTextOnly) {
    TempFolder folder;
    pdf::Document scan = pdf::Document::create();
    std::vector<std::uint8_t> samples(900 * 1200 * 3);
    std::mt19937 random(5);
    // A row is 900 × 3 = 2700 bytes, so index / 2700 is the row number and the picture darkens and
    // brightens down the page, starting over after 200 rows. The sum stays at or below 199 + 39 =
    // 238 and fits a byte.
    for (size_t index = 0; index < samples.size(); ++index)
        samples[index] = static_cast<std::uint8_t>(index / 2700 % 200 + random() % 40);
    // 216 × 288 points is 3 × 4 inches, so 900 × 1200 pixels lie on the page at 300 per inch.
    scan.addImagePage(pdf::Image::fromPixels(900, 1200, 3, samples), {216, 288}, {0, 0, 216, 288});
    scan.save(folder / "scan.pdf", {pdf::Encryption::Keep, {}, true});
    const Transcript run = runCli({"compress-pdf", (folder / "scan.pdf").string()});
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_TRUE(stdfs::exists(folder / "scan-compressed.pdf")) << run.out;
    // The result must be under a third of the source's size. The page size is checked next, since
    // shrinking the page itself would be no compression.
    EXPECT_LT(stdfs::file_size(folder / "scan-compressed.pdf") * 3, stdfs::file_size(folder / "scan.pdf"));
    EXPECT_TRUE(contains(info(quoted(folder / "scan-compressed.pdf")), "216 x 288 pts"));

    // Text with loose objects gets smaller once; the result has nothing more to give.
    const auto loose = testing::writePdf(folder / "loose" / "text.pdf", testing::letterPages(2));
    EXPECT_EQ(runCli({"compress-pdf", loose.string()}).status, 0);
    ASSERT_LT(stdfs::file_size(folder / "loose" / "text-compressed.pdf"), stdfs::file_size(loose));
    const auto text = folder / "text.pdf";
    // The compressed file becomes the source of a second run, under a new name in another folder.
    // Its own output would be text-compressed.pdf there, and no other step makes that name, so its
    // absence proves the skip.
    stdfs::rename(folder / "loose" / "text-compressed.pdf", text);
    const Transcript skipped = runCli({"compress-pdf", text.string()});
    EXPECT_EQ(skipped.status, 0);
    EXPECT_TRUE(contains(skipped.out, "– text.pdf: Already as small as it gets")) << skipped.out;
    EXPECT_FALSE(stdfs::exists(folder / "text-compressed.pdf"));
}

// `pages` Letter pages reading "Page 1", "Page 2", ...; the first also shows a `side` × `side`
// grey picture in a one-inch square, stored raw as a careless producer stores it.
std::string pdfWithAPicturePlacedSmall(int pages, int side) {
    // One byte per pixel, since the picture is declared as 8-bit grey below.
    std::string pixels(static_cast<size_t>(side) * side, '\0');
    std::mt19937 random(7);
    // Index % side is the column and index / side the row, so the picture is a slanted gradient
    // with some noise. For a side of 900 the sum can reach 224 + 112 + 23 = 359, and the cast
    // keeps its low eight bits.
    for (size_t index = 0; index < pixels.size(); ++index)
        pixels[index] = static_cast<char>(index % side / 4 + index / side / 8 + random() % 24);
    // An object's number is its place in this list, counted from 1: catalog, page tree, font,
    // picture. The page tree stays empty for now because it has to list pages whose numbers come
    // out of the loop below.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /XObject /Subtype /Image /Width " + std::to_string(side) + " /Height " + std::to_string(side) +
            " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " + std::to_string(pixels.size()) +
            " >>\nstream\n" + pixels + "\nendstream"};
    std::string kids;
    for (int page = 1; page <= pages; ++page) {
        // Each page adds two objects, itself and then its content. Before page 1 the list holds 4,
        // so the page is object 5 and its content object 6; page 2 gets 7 and 8. Adding anything
        // between the two would break these references.
        kids += std::to_string(objects.size() + 1) + " 0 R ";
        // The cm operator stretches the picture's unit square to 72 × 72 points, one inch each
        // way, with its lower left corner at (72, 400). The other pages list the picture among
        // their resources but don't draw it.
        const std::string content = "BT /F1 24 Tf 72 600 Td (Page " + std::to_string(page) + ") Tj ET" +
                                    (page == 1 ? " q 72 0 0 72 72 400 cm /Im1 Do Q" : "");
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >>"
                          " /XObject << /Im1 4 0 R >> >> /Contents " + std::to_string(objects.size() + 2) + " 0 R >>");
        // The length counts the content alone, without the line breaks that set it off from the
        // stream keywords.
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    }
    // For two pages this reads "/Kids [5 0 R 7 0 R ] /Count 2".
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    return testing::pdfFromObjects(objects);
}

TEST(PdfTools, CompressRedrawsAPicturePlacedSmallAndPacksTheObjects) {
    TempFolder folder;
    // The raw picture alone takes 900 × 900 = 810,000 bytes, so it dwarfs the text. The 30 pages
    // are there to give the object packing something to pack.
    const auto source = folder.file("placed.pdf", pdfWithAPicturePlacedSmall(30, 900));
    const Transcript run = runCli({"compress-pdf", source.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    const auto output = folder / "placed-compressed.pdf";
    ASSERT_TRUE(stdfs::exists(output)) << run.out;
    EXPECT_LT(stdfs::file_size(output) * 10, stdfs::file_size(source));
    // 900 pixels over one inch, kept at the 150 a screen needs.
    const std::string pictures = commandOutput("pdfimages -list " + quoted(output));
    // The spaces are pdfimages' own column padding and part of the match: this output doesn't go
    // through info(), which would squeeze them.
    EXPECT_TRUE(contains(pictures, "     150   150  gray")) << pictures;
    // The page dictionaries went into object streams, behind a cross-reference stream.
    const std::string table = commandOutput("qpdf --show-xref " + quoted(output));
    EXPECT_TRUE(contains(table, "compressed; stream =")) << table;
    EXPECT_TRUE(contains(commandOutput("qpdf --check " + quoted(output)), "No syntax or stream encoding errors"));
    const pdf::Document compressed = pdf::Document::open(output);
    ASSERT_EQ(compressed.pageCount(), 30);
    // Page indices start at 0 while the printed numbers start at 1, so 0 and 29 stand for "Page 1"
    // and "Page 30", the two ends of the document.
    for (const int page : {0, 29})
        EXPECT_TRUE(contains(compressed.pageText(page), "Page " + std::to_string(page + 1))) << page;

    // A file anyone may open but only its owner may change stays encrypted for its owner.
    const auto owned = folder / "owned" / "owned.pdf";
    stdfs::create_directories(owned.parent_path());
    commandOutput("qpdf --encrypt '' owner 256 -- " + quoted(source) + " " + quoted(owned));
    EXPECT_EQ(runCli({"compress-pdf", owned.string()}).status, 0);
    const auto ownedOutput = folder / "owned" / "owned-compressed.pdf";
    // The encrypted source must shrink as much as the plain one did. Keeping the protection by
    // copying the streams untouched would not pass.
    EXPECT_LT(stdfs::file_size(ownedOutput) * 10, stdfs::file_size(owned));
    EXPECT_TRUE(contains(commandOutput("qpdf --show-encryption " + quoted(ownedOutput)), "R = 6"));
    // No password is given here: the result must still open for anyone, as its source did.
    EXPECT_TRUE(contains(commandOutput("pdftotext " + quoted(ownedOutput) + " -"), "Page 30"));
}

// Two pages whose font resources are equal dictionaries of their own: MuPDF's merging of
// duplicates once dropped the encryption of such a file while copying its streams encrypted.
std::string pdfWithSharedLookingResources() {
    const auto page = [](int contents, int fonts) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(contents) +
               " 0 R /Resources << /Font " + std::to_string(fonts) + " 0 R >> >>";
    };
    const auto text = [](const std::string& words) {
        const std::string content = "BT /F1 24 Tf 72 700 Td (" + words + ") Tj ET";
        return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    };
    // The page() arguments are object numbers, so the order of this list matters. Page 3 uses
    // content 4 and fonts 7, page 5 uses content 6 and fonts 8. Objects 7 and 8 are the equal
    // dictionaries, and both point to the one font, object 9.
    return testing::pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>", page(4, 7),
                                    text("First page words"), page(6, 8), text("Second page words"),
                                    "<< /F1 9 0 R >>", "<< /F1 9 0 R >>",
                                    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
}

TEST(PdfTools, OwnerPasswordOnlyPdfsGoThroughEveryTool) {
    struct Encryption {
        const char* name;
        const char* qpdfArguments;
        const char* showsAs;
    };
    // The two entries use different ciphers and key lengths, and showsAs is the revision qpdf
    // prints for each. RC4 counts as weak for qpdf, which is why the command below has to allow
    // it.
    const Encryption encryptions[] = {
        {"AES-256", "256", "R = 6"},
        {"RC4-128", "128 --use-aes=n", "R = 3"},
    };
    struct Case {
        const char* tool;
        const char* output;    // the PDF or text the tool writes, beside the source
        bool keepsEncryption;  // else the result line says the protection was dropped
    };
    // The split and image tools number their files, and the second page is chosen because the text
    // looked for below is on it. For the text tools, keepsEncryption just means that no note about
    // dropped protection is expected.
    const Case cases[] = {
        {"compress-pdf", "locked-compressed.pdf", true},
        {"rotate-pdf", "locked-rotated.pdf", true},
        {"ocr-pdf", "locked-searchable.pdf", true},
        {"split-pdf", "locked split/locked page 02.pdf", false},
        {"pdf-to-images", "locked pages/locked page 02.png", false},
        {"extract-text", "locked.txt", true},
        {"markdown", "locked.md", true},
    };
    for (const Encryption& encryption : encryptions) {
        // A new folder for each encryption keeps the output names free of added numbers, so the
        // fixed names in the table hold both times.
        TempFolder folder;
        const auto plain = folder.file("plain.pdf", pdfWithSharedLookingResources());
        const auto locked = folder / "locked.pdf";
        commandOutput(std::string("qpdf --allow-weak-crypto --encrypt '' ownerpw ") + encryption.qpdfArguments +
                      " --print=none --modify=none -- " + quoted(plain) + " " + quoted(locked));
        // If qpdf had not encrypted the file as asked, the checks below would pass or fail for the
        // wrong reason, so the test stops here.
        ASSERT_TRUE(contains(commandOutput("qpdf --show-encryption " + quoted(locked)), encryption.showsAs));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(encryption.name) + " " + c.tool);
            const Transcript run = runCli({c.tool, locked.string()});
            EXPECT_EQ(run.status, 0) << run.out;
            const auto output = folder / c.output;
            ASSERT_TRUE(stdfs::exists(output)) << run.out;
            // An equality rather than two separate checks: the note must be there when the
            // protection is dropped and absent when it is kept.
            EXPECT_EQ(contains(run.out, "without the source’s password protection"), !c.keepsEncryption) << run.out;
            if (output.extension() == ".pdf") {
                // The 2>&1 brings what qpdf writes to its error stream into the text that a
                // failure would be judged by.
                EXPECT_TRUE(contains(commandOutput("qpdf --check " + quoted(output) + " 2>&1"),
                                     "No syntax or stream encoding errors"));
                // A well-formed file can still have blank pages, so the words are read back as
                // well.
                EXPECT_TRUE(contains(commandOutput("pdftotext " + quoted(output) + " -"), "Second page words"));
                // This works in both directions: a split page must not show the source's
                // encryption, while the compressed, rotated and searchable files must show the
                // same revision as the source.
                EXPECT_EQ(contains(commandOutput("qpdf --show-encryption " + quoted(output)), encryption.showsAs),
                          c.keepsEncryption);
            } else if (output.extension() != ".png") {
                // A PNG has no text to look for, so for pictures the checks end with the file
                // being there.
                EXPECT_TRUE(contains(testing::readFile(output), "Second page words"));
            }
        }
        // A merge writes one new document: it names the inputs whose protection it dropped.
        const Transcript merged = runCli({"merge-pdfs", plain.string(), locked.string()});
        EXPECT_EQ(merged.status, 0) << merged.out;
        EXPECT_TRUE(contains(merged.out, "(2 PDFs merged · without the password protection of “locked.pdf”)"))
            << merged.out;
        EXPECT_TRUE(contains(commandOutput("pdftotext " + quoted(folder / "Merged.pdf") + " -"), "Second page words"));
    }
}

enum class Cut { At97Percent, BeforeTheEncryptionDictionary };

// The first 97 % of a file: its trailer, which names the encryption and the file's /ID, is gone.
// Or the file up to its encryption dictionary, which goes too.
stdfs::path cut(const stdfs::path& source, const stdfs::path& target, Cut where) {
    const std::string bytes = testing::readFile(source);
    // Multiplying before dividing keeps whole-number arithmetic from losing the fraction: 2000
    // bytes give 1940, while 97 / 100 on its own would be 0.
    size_t end = bytes.size() * 97 / 100;
    if (where == Cut::BeforeTheEncryptionDictionary) {
        // The inner search finds the encryption dictionary, the outer one goes back to the " obj"
        // that opens it, and the next line goes back to the start of that line. For "...\n10 0
        // obj\n<< /Filter /Standard" the cut falls just before "10". The source must have such a
        // dictionary; without one the cut lands before the file's last object.
        const size_t object = bytes.rfind(" obj", bytes.rfind("/Filter /Standard"));
        end = bytes.rfind('\n', object) + 1;
    }
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before its path is returned. Binary mode keeps the bytes as they are.
    std::ofstream(target, std::ios::binary) << bytes.substr(0, end);
    return target;
}

// An encrypted PDF cut before its trailer was repaired into one whose streams MuPDF read still
// encrypted as if plain: every tool wrote blank pages (or no text) and reported success.
TEST(PdfTools, ACutEncryptedPdfFailsAsUnreadableInEveryTool) {
    struct Encryption {
        const char* name;
        const char* qpdfArguments;
        Cut where;
    };
    const Encryption encryptions[] = {
        {"AES-128", "128 --use-aes=y", Cut::At97Percent},
        {"RC4-40", "40", Cut::At97Percent},
        // Content streams stored without compression decode "fine" from encrypted bytes: the
        // encryption dictionary the trailer no longer names gives the file away.
        {"AES-128, streams uncompressed", "128 --use-aes=y -- --stream-data=uncompress", Cut::At97Percent},
        // Nothing is left to say the file was encrypted but contents that don't decode.
        {"AES-128, cut before its encryption", "128 --use-aes=y", Cut::BeforeTheEncryptionDictionary},
    };
    struct Case {
        const char* tool;
        std::vector<std::string> options;
    };
    // The protect tool gets a password because without one it would stop at "No password was
    // given" and never show what it makes of the damage.
    const Case cases[] = {
        {"rotate-pdf", {}},    {"compress-pdf", {}},  {"split-pdf", {}},    {"ocr-pdf", {}},
        {"protect-pdf", {"--password", "pw"}},        {"pdf-to-images", {}}, {"extract-text", {}},
        {"markdown", {}},
    };
    for (const Encryption& encryption : encryptions) {
        SCOPED_TRACE(encryption.name);
        TempFolder folder;
        // The sources live in their own subfolder, so files that a tool writes beside cut.pdf
        // stand out in the listing below.
        const auto plain = folder.file("source/plain.pdf", pdfWithSharedLookingResources());
        const auto whole = folder / "source/whole.pdf";
        const std::string arguments = encryption.qpdfArguments;
        // One entry carries its own " -- " so that it can add an option after the encryption
        // settings. The others need the separator added: "40" becomes "40 -- plain whole", and a
        // second separator in the long entry would be wrong.
        const bool hasOwnSeparator = arguments.find(" -- ") != std::string::npos;
        commandOutput("qpdf --allow-weak-crypto --encrypt '' ownerpw " + arguments + (hasOwnSeparator ? " " : " -- ") +
                      quoted(plain) + " " + quoted(whole));
        // Whole, the file reads: what fails below fails for the cut.
        const Transcript wholeRun = runCli({"extract-text", whole.string()});
        ASSERT_EQ(wholeRun.status, 0) << wholeRun.out;
        ASSERT_TRUE(contains(testing::readFile(folder / "source/whole.txt"), "Second page words"));

        const auto damaged = cut(whole, folder / "cut.pdf", encryption.where);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.tool);
            std::vector<std::string> arguments{c.tool};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            arguments.push_back(damaged.string());
            const Transcript run = runCli(arguments, "OMP_THREAD_LIMIT=1");
            EXPECT_EQ(run.status, 2) << run.out;
            EXPECT_TRUE(contains(run.out, "✗ cut.pdf: Couldn’t read “cut.pdf”.\n")) << run.out;
            // The full listing shows that a failed tool leaves no output, no empty page folder and
            // no temporary file. The folder serves all tools in turn, so each starts from the same
            // five entries; whole.txt comes from the check above.
            EXPECT_EQ(folder.entries(), (std::vector<std::string>{"cut.pdf", "source", "source/plain.pdf",
                                                                  "source/whole.pdf", "source/whole.txt"}));
        }
        // A merge leaves the cut file out and says so; the merged file holds the good pages only.
        const Transcript merged = runCli({"merge-pdfs", plain.string(), damaged.string()});
        EXPECT_EQ(merged.status, 2) << merged.out;
        EXPECT_TRUE(contains(merged.out, "(Skipped: cut.pdf: Couldn’t read “cut.pdf”.)")) << merged.out;
        EXPECT_TRUE(contains(info(quoted(folder / "source/Merged.pdf")), "Pages: 2"));
    }

    // A plain file cut the same way is repaired and goes through whole.
    TempFolder folder;
    const auto plain = folder.file("plain.pdf", pdfWithSharedLookingResources());
    // The counterpart to the cases above: a lost trailer alone must not make a file unreadable, so
    // refusing damaged files outright would fail here.
    const Transcript run = runCli({"rotate-pdf", cut(plain, folder / "cut.pdf", Cut::At97Percent).string()});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(contains(commandOutput("pdftotext " + quoted(folder / "cut-rotated.pdf") + " -"), "Second page words"));
}

TEST(PdfTools, ProtectKeepsTheRestrictionsOfAnEncryptedSource) {
    TempFolder folder;
    const auto plain = folder.file("plain.pdf", pdfWithSharedLookingResources());
    const auto restricted = folder / "restricted.pdf";
    // The source is given a full set of restrictions. P is the number in which a PDF stores its
    // permissions, and the test compares it before and after protecting.
    commandOutput("qpdf --encrypt '' ownerpw 256 --print=none --modify=none --extract=n --annotate=n --form=n "
                  "--assemble=n -- " + quoted(plain) + " " + quoted(restricted));
    const std::string before = commandOutput("qpdf --show-encryption " + quoted(restricted));
    ASSERT_TRUE(contains(before, "P = -3392")) << before;
    // Both files go through one run, so restrictions carried over from the first to the second
    // would show up as well.
    const Transcript run = runCli({"protect-pdf", "--password", "pw", restricted.string(), plain.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string kept = commandOutput("qpdf --password=pw --show-encryption " + quoted(folder / "restricted-protected.pdf"));
    EXPECT_TRUE(contains(kept, "P = -3392")) << kept;
    // A source without restrictions gets none.
    const std::string open = commandOutput("qpdf --password=pw --show-encryption " + quoted(folder / "plain-protected.pdf"));
    // In binary, -4 has all bits set but the lowest two, which are not permissions, so nothing is
    // withheld.
    EXPECT_TRUE(contains(open, "P = -4")) << open;
}

TEST(PdfTools, AnUnreadablePdfFailsWithItsName) {
    TempFolder folder;
    const auto fake = folder.file("fake.pdf", "no PDF here");
    const Transcript run = runCli({"split-pdf", fake.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(contains(run.out, "✗ fake.pdf: Couldn’t read “fake.pdf”.")) << run.out;
    // Not even an empty "fake split" folder may remain.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"fake.pdf"});
}

TEST(PdfTools, DamagedPdfsFailAloneAsUnreadable) {
    TempFolder folder;
    using testing::Damage;
    // A stream whose length is its own object once overflowed the stack while saving: the whole
    // batch ended with it.
    const auto self = testing::writeDamagedPdf(folder / "self.pdf", Damage::SelfLength);
    const auto good = testing::writePdf(folder / "good.pdf", testing::letterPages(1));
    // The damaged file goes first, so finding good.pdf in the output shows that the run got past
    // it. This kind of damage can be repaired, which is why self.pdf is expected among the
    // successes.
    const Transcript batch = runCli({"compress-pdf", self.string(), good.string()});
    EXPECT_TRUE(contains(batch.out, "✓ self.pdf → ")) << batch.out;
    EXPECT_TRUE(contains(batch.out, "good.pdf")) << batch.out;

    const std::vector<std::pair<std::string, Damage>> cases = {
        {"pdf-to-images", Damage::NoPages}, {"split-pdf", Damage::NoPages}, {"pdf-to-images", Damage::TreeLoop},
        {"split-pdf", Damage::TreeLoop},    {"extract-text", Damage::TreeLoop}, {"ocr-pdf", Damage::BrokenObject},
        {"protect-pdf", Damage::BrokenObject},
    };
    for (const auto& [tool, damage] : cases) {
        // A fresh folder for each pair lets all of them use the name bad.pdf and compare against a
        // listing with that single entry.
        TempFolder place;
        const auto file = testing::writeDamagedPdf(place / "bad.pdf", damage);
        // The protect tool needs the password, and the other tools accept the option without using
        // it for this, so one command line serves the whole table.
        const Transcript run = runCli({tool, "--password", "pw", file.string()});
        EXPECT_EQ(run.status, 2) << tool;
        EXPECT_TRUE(contains(run.out, "✗ bad.pdf: Couldn’t read “bad.pdf”.")) << tool << ": " << run.out;
        EXPECT_EQ(place.entries(), std::vector<std::string>{"bad.pdf"}) << tool;
    }
}

TEST(PdfTools, PageFilesOfALongNameFitTheFileSystem) {
    TempFolder folder;
    // With ".pdf" the name has 254 bytes, just inside the common limit of 255. Adding " page
    // 02.png" to the full stem would give 262, so the tool has to shorten it.
    const auto file = testing::writePdf(folder / (std::string(250, 'P') + ".pdf"), testing::letterPages(2));
    const Transcript run = runCli({"pdf-to-images", "--dpi", "10", file.string()});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(contains(run.out, "(2 pages)")) << run.out;
    // The page folder's own name is the planner's business; the files in it are checked here.
    std::vector<std::string> pages;
    // The search goes through subfolders because the page folder's name is shortened too and isn't
    // assumed here.
    for (const auto& entry : stdfs::recursive_directory_iterator(folder.path()))
        if (entry.is_regular_file() && entry.path().extension() == ".png") pages.push_back(entry.path().filename());
    // The letter P takes one byte, so a count of characters is also a count of bytes. The stem is
    // cut to the limit and the page number follows in full; cutting after adding it would give
    // both pages the same name.
    const std::string base(OutputPlanner::maximumNameBytes, 'P');
    EXPECT_EQ(pages.size(), 2u);
    // Directory iteration has no set order, so the name is searched for instead of expected at an
    // index.
    EXPECT_TRUE(std::find(pages.begin(), pages.end(), base + " page 02.png") != pages.end()) << run.out;
}

}  // namespace
}  // namespace quarrix
