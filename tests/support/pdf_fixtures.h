// Tiny PDFs written as text for tests: pages of Helvetica text with a chosen size and rotation,
// with a correct cross-reference table so every reader takes them as they are.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/shell.h"

namespace quarrix::testing {

struct FixturePage {
    double width = 612;
    double height = 792;
    int rotation = 0;
    std::string text = "Hello";
};

// A PDF holding `objects` (object n is objects[n - 1]; object 1 must be the catalog) with a
// correct cross-reference table, so that any damage a test builds lies in the objects alone.
inline std::string pdfFromObjects(const std::vector<std::string>& objects) {
    std::string pdf = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t index = 0; index < objects.size(); ++index) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        std::string number = std::to_string(offset);
        pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

inline std::string pdfText(const std::vector<FixturePage>& pages) {
    std::vector<std::string> objects;
    std::string kids;
    const size_t firstPage = 4;  // 1 catalog, 2 pages, 3 font, then page + content pairs
    for (size_t index = 0; index < pages.size(); ++index) kids += std::to_string(firstPage + 2 * index) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (size_t index = 0; index < pages.size(); ++index) {
        const FixturePage& page = pages[index];
        const std::string content = "BT /F1 24 Tf 72 72 Td (" + page.text + ") Tj ET";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(page.width) + " " +
                          std::to_string(page.height) + "] /Rotate " + std::to_string(page.rotation) +
                          " /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                          std::to_string(firstPage + 2 * index + 1) + " 0 R >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                          "\nendstream");
    }
    return pdfFromObjects(objects);
}

// `count` Letter pages reading "Page 1", "Page 2", ...
inline std::vector<FixturePage> letterPages(int count) {
    std::vector<FixturePage> pages;
    for (int index = 1; index <= count; ++index) pages.push_back({612, 792, 0, "Page " + std::to_string(index)});
    return pages;
}

inline std::filesystem::path writePdf(const std::filesystem::path& file, const std::vector<FixturePage>& pages) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << pdfText(pages);
    return file;
}

// Three Letter pages with the annotations a reader keeps: page 1 holds a web link, a link to
// page 3, a link to page 2 by a named destination ("second") and a note with its pop-up; page 2
// holds a GoTo action back to page 1; page 3 holds a form field's widget.
inline std::string linkedPdf() {
    const std::string content = "BT /F1 24 Tf 72 700 Td (Linked) Tj ET";
    const auto page = [&](int contents, const std::string& annotations) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 << /Type /Font "
               "/Subtype /Type1 /BaseFont /Helvetica >> >> >> /Contents " +
               std::to_string(contents) + " 0 R /Annots [" + annotations + "] >>";
    };
    return pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [(second) [4 0 R /Fit]] >> >> "
        "/AcroForm << /Fields [13 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        page(6, "7 0 R 8 0 R 9 0 R 10 0 R 11 0 R"),
        page(6, "12 0 R"),
        page(6, "13 0 R"),
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /P 3 0 R /A << /S /URI /URI "
        "(https://example.org/) >> >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 560 200 580] /P 3 0 R /Dest [5 0 R /XYZ 0 792 0] >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 520 200 540] /P 3 0 R /Dest (second) >>",
        "<< /Type /Annot /Subtype /Text /Rect [300 600 320 620] /P 3 0 R /Contents (A note) /Popup 11 0 R >>",
        "<< /Type /Annot /Subtype /Popup /Rect [320 500 500 600] /P 3 0 R /Parent 10 0 R >>",
        "<< /Type /Annot /Subtype /Link /Rect [72 600 200 620] /P 4 0 R /A << /S /GoTo /D [3 0 R /Fit] >> >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [72 600 200 620] /P 5 0 R >>",
    });
}

inline std::filesystem::path writeLinkedPdf(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << linkedPdf();
    return file;
}

// A filled-in form: one page holding the text field "name" (value "Ada"), drawn with the form's
// Helvetica as /Helv, and a reader asked to draw appearances anew.
inline std::string textFieldPdf() {
    const std::string content = "BT /F1 24 Tf 72 700 Td (Name:) Tj ET";
    const std::string look = "/Tx BMC BT /Helv 12 Tf 0 g 2 6 Td (Ada) Tj ET EMC";
    return pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] /DR << /Font << /Helv 7 0 R >> >> "
        "/DA (/Helv 0 Tf 0 g) /NeedAppearances true >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 7 0 R >> >> "
        "/Contents 4 0 R /Annots [5 0 R] >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /DA (/Helv 12 Tf 0 g) "
        "/Rect [160 690 400 714] /P 3 0 R /AP << /N 6 0 R >> >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 240 24] /Resources << /Font << /Helv 7 0 R >> >> /Length " +
            std::to_string(look.size()) + " >>\nstream\n" + look + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
}

// A radio group "size" of `pages` × 6 buttons, six on each page, named /s1 … and set to /s2.
inline std::string radioButtonsPdf(int pages = 2) {
    const int buttons = pages * 6;
    // 1 catalog, 2 pages, 3 the group, 4 and 5 the on and off looks, then the pages, then the buttons.
    const int firstPage = 6;
    const int firstButton = firstPage + pages;
    std::vector<std::string> objects;
    std::string kids;
    for (int button = 0; button < buttons; ++button) kids += std::to_string(firstButton + button) + " 0 R ";
    std::string pageKids;
    for (int page = 0; page < pages; ++page) pageKids += std::to_string(firstPage + page) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R] >> >>");
    objects.push_back("<< /Type /Pages /Kids [" + pageKids + "] /Count " + std::to_string(pages) + " >>");
    objects.push_back("<< /FT /Btn /Ff 49152 /T (size) /V /s2 /Kids [" + kids + "] >>");
    const std::string on = "0 g 2 2 12 12 re f";
    const std::string off = "0 G 2 2 12 12 re S";
    objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 16 16] /Length " + std::to_string(on.size()) +
                      " >>\nstream\n" + on + "\nendstream");
    objects.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 16 16] /Length " + std::to_string(off.size()) +
                      " >>\nstream\n" + off + "\nendstream");
    for (int page = 0; page < pages; ++page) {
        std::string annotations;
        for (int button = page * 6; button < page * 6 + 6; ++button)
            annotations += std::to_string(firstButton + button) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" + annotations + "] >>");
    }
    for (int button = 0; button < buttons; ++button) {
        const std::string state = "s" + std::to_string(button + 1);
        const int y = 700 - (button % 6) * 30;
        objects.push_back("<< /Type /Annot /Subtype /Widget /Parent 3 0 R /P " +
                          std::to_string(firstPage + button / 6) + " 0 R /Rect [72 " + std::to_string(y) + " 88 " +
                          std::to_string(y + 16) + "] /AS /" + (button == 1 ? state : std::string("Off")) +
                          " /AP << /N << /" + state + " 4 0 R /Off 5 0 R >> >> >>");
    }
    return pdfFromObjects(objects);
}

inline std::filesystem::path writePdfText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

// One 200 × 200 point sheet whose crop box is its middle 100 × 100, with a black square at
// 10…40 points, outside the crop box.
inline std::string croppedPdf() {
    const std::string content = "0 g 10 10 30 30 re f";
    return pdfFromObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /CropBox [50 50 150 150] "
                           "/Contents 4 0 R >>",
                           "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                               "\nendstream"});
}

// PDFs whose damage a reader meets only past the cross-reference table, each built around one
// real page of text.
enum class Damage {
    SelfLength,     // the page's content stream gives its own object as its /Length
    NegativeLength, // the page's content stream claims a /Length of -5
    InflatedCount,  // the page tree claims 2000000000 pages
    NoPages,        // the page tree has no kids
    TreeLoop,       // a page tree node lists its own parent among its kids
    BrokenObject,   // an object outside the pages nests too deep for any reader to parse
};

inline std::string damagedPdf(Damage damage) {
    const std::string content = "BT /F1 24 Tf 72 72 Td (Hello) Tj ET";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] "
                             "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> "
                             "/Contents 4 0 R >>";
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page,
                                        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                                            "\nendstream"};
    switch (damage) {
    case Damage::SelfLength: objects[3] = "<< /Length 4 0 R >>\nstream\n" + content + "\nendstream"; break;
    case Damage::NegativeLength: objects[3] = "<< /Length -5 >>\nstream\n" + content + "\nendstream"; break;
    case Damage::InflatedCount: objects[1] = "<< /Type /Pages /Kids [3 0 R] /Count 2000000000 >>"; break;
    case Damage::NoPages: objects[1] = "<< /Type /Pages /Kids [] /Count 0 >>"; break;
    case Damage::TreeLoop:
        objects[1] = "<< /Type /Pages /Kids [5 0 R] /Count 2 >>";
        objects.push_back("<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 2 0 R] /Count 2 >>");
        break;
    case Damage::BrokenObject:
        objects[0] = "<< /Type /Catalog /Pages 2 0 R /Extra 5 0 R >>";
        objects.push_back(std::string(1000, '[') + std::string(1000, ']'));
        break;
    }
    return pdfFromObjects(objects);
}

// A page tree listing `listings` pages that are only `pageObjects` page objects, taken in turn:
// the shape of a small file that claims a million pages by naming one page a million times.
inline std::string repeatedPagesPdf(int pageObjects, int listings) {
    std::string kids;
    kids.reserve(static_cast<std::size_t>(listings) * 8);
    for (int index = 0; index < listings; ++index) kids += std::to_string(3 + index % pageObjects) + " 0 R ";
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(listings) +
                                            " >>"};
    for (int index = 0; index < pageObjects; ++index)
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 20 20] >>");
    return pdfFromObjects(objects);
}

inline std::filesystem::path writeDamagedPdf(const std::filesystem::path& file, Damage damage) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << damagedPdf(damage);
    return file;
}

}  // namespace quarrix::testing
