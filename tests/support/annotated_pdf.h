// A one-page PDF with annotations another program made, for the tests of marks that a page brings
// with it: a highlight with a note, its pop-up and keys of its own, an ink drawing with its own
// appearance and a private key, a web link, a stamp, a hidden box and a locked box.
#pragma once

#include "support/pdf_fixtures.h"

namespace quarrix::testing {

inline std::string annotatedPdf() {
    const auto stream = [](const std::string& data, const std::string& extra) {
        return "<< " + extra + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 100 100]";
    return pdfFromObjects({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R /Annots [6 0 R 7 0 R 8 0 R 10 0 R 11 0 R 13 0 R 14 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        stream("BT /F1 24 Tf 72 695 Td (Marked words) Tj ET", ""),
        // 6: the highlight, with its note and pop-up.
        "<< /Type /Annot /Subtype /Highlight /Rect [70 690 250 715] /QuadPoints [70 715 250 715 70 690 250 690] "
        "/C [1 1 0] /CA 0.5 /NM (foreign-1) /Contents (note) /T (Ann) /F 4 /Popup 7 0 R /AP << /N 9 0 R >> >>",
        "<< /Type /Annot /Subtype /Popup /Parent 6 0 R /Rect [300 600 450 700] /Open false >>",
        // 8: the ink drawing, drawn by its own appearance.
        "<< /Type /Annot /Subtype /Ink /Rect [100 100 200 200] /InkList [[110 110 150 190 190 110]] /C [0 0 1] "
        "/BS << /W 2 >> /F 4 /AP << /N 12 0 R >> /QxCustom (kept) >>",
        stream("/GS0 gs 1 1 0 rg 0 0 180 25 re f", "/Type /XObject /Subtype /Form /BBox [0 0 180 25] "
               "/Resources << /ExtGState << /GS0 << /CA 0.5 /ca 0.5 /BM /Multiply >> >> >>"),
        "<< /Type /Annot /Subtype /Link /Rect [70 650 200 670] /Border [0 0 0] "
        "/A << /S /URI /URI (https://example.com/) >> >>",
        "<< /Type /Annot /Subtype /Stamp /Rect [400 100 500 150] /F 4 /AP << /N 15 0 R >> >>",
        stream("% drawn elsewhere\n0 0 1 RG 2 w 10 10 m 50 90 l 90 10 l S", form),
        "<< /Type /Annot /Subtype /Square /Rect [300 300 350 350] /C [1 0 0] /F 6 >>",
        "<< /Type /Annot /Subtype /Square /Rect [300 400 350 450] /C [1 0 0] /F 132 >>",
        stream("1 0 0 rg 0 0 100 50 re f", "/Type /XObject /Subtype /Form /BBox [0 0 100 50]"),
    });
}

inline std::filesystem::path writeAnnotatedPdf(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << annotatedPdf();
    return file;
}

}  // namespace quarrix::testing
