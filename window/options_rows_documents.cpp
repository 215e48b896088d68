// The rows of the PDF and editor tools with settings. The other PDF, text and editor tools only
// have a note.
#include "window/private/option_item_builders.h"
#include "window/private/option_tables.h"

namespace quarrix {
namespace {

using namespace OptionBuilders;

// None of these items depends on a stored value, so changing a setting here alters what the
// controls show but not which rows there are. The checkbox rows pass an empty label because the
// box carries its own text.
std::vector<OptionItem> imagesToPDF(const ToolOptions& options) {
    return {row(QStringLiteral("Page size"), {enumPicker(ControlKind::Segmented, "pdfPageSize", &ToolOptions::pdfPageSize,
                                                         options, allCases<PDFPageSize>(), 300)}),
            row(QString(), {checkbox(QStringLiteral("White margins around each image"), "pdfMargins",
                                     &ToolOptions::pdfMargins, options)}),
            row(QString(), {checkbox(QStringLiteral("Make a separate PDF for each image"), "pdfOnePerImage",
                                     &ToolOptions::pdfOnePerImage, options)}),
            row(QString(), {checkbox(QStringLiteral("Make text searchable (OCR) — for scanned documents"), "pdfOCR",
                                     &ToolOptions::pdfOCR, options)}),
            note(QStringLiteral("Pages follow the order shown (files in folders are sorted by name). Landscape images "
                                "get landscape pages."))};
}

// The three resolution titles are written by hand and numberMenu pairs them with the choices of
// renderDPI by position. Changing those choices in the table means changing the titles here in the
// same order. The picker offers PNG and JPG whatever the computer can write, since this function
// receives no capabilities.
std::vector<OptionItem> pdfToImages(const ToolOptions& options) {
    return {row(QStringLiteral("Image format"), {formatPicker("renderFormat", &ToolOptions::renderFormat, options,
                                                              {ImageFormat::Png, ImageFormat::Jpg})}),
            row(QStringLiteral("Resolution"),
                {numberMenu(&ToolOptions::renderDPI, options,
                            {QStringLiteral("72 dpi (screen)"), QStringLiteral("150 dpi (standard)"),
                             QStringLiteral("300 dpi (print)")},
                            200)}),
            note(QStringLiteral("Each PDF gets its own folder of page images."))};
}

// This writes pdfRotate, while the image tool writes transform. Both hold a TransformAction, but a
// choice made in one tool leaves the other alone.
std::vector<OptionItem> rotatePDF(const ToolOptions& options) {
    // Pages only turn: the mirror actions of the image tool are not offered.
    return {row(QStringLiteral("Rotate"),
                {enumPicker(ControlKind::Segmented, "pdfRotate", &ToolOptions::pdfRotate, options,
                            {TransformAction::RotateLeft, TransformAction::RotateRight, TransformAction::Rotate180},
                            240)}),
            note(QStringLiteral("Every page is rotated. The original is kept, and the result is saved with “-rotated” "
                                "added to the name."))};
}

// The empty suffix makes numberChoices show the bare numbers, so the row label has to say what
// they count. The choices themselves come from the table entry of lottiePrecision, and adding one
// there adds a segment here.
std::vector<OptionItem> optimizeLottie(const ToolOptions& options) {
    return {row(QStringLiteral("Decimal places"), {numberChoices(&ToolOptions::lottiePrecision, options, {}, 180)}),
            row(QString(), {checkbox(QStringLiteral("Recompress embedded images"), "lottieCompressImages",
                                     &ToolOptions::lottieCompressImages, options)}),
            row(QString(), {checkbox(QStringLiteral("Remove layer names"), "lottieStripNames",
                                     &ToolOptions::lottieStripNames, options)}),
            note(QStringLiteral("Rounds numbers, removes editor-only data and hidden or unused parts, and writes "
                                "compact JSON. 2 decimal places looks identical in practice. Keep layer names if your "
                                "developers change the animation in code. Works on Lottie JSON and .lottie files."))};
}

// The colour counts come from the table entry of vectorColors, and the detail levels from all
// cases of the enum, so both rows follow their definitions without a change here. The rows are the
// same for every stored value.
std::vector<OptionItem> vectorize(const ToolOptions& options) {
    return {row(QStringLiteral("Colours"), {numberChoices(&ToolOptions::vectorColors, options, {}, 300)}),
            row(QStringLiteral("Detail"), {enumPicker(ControlKind::Segmented, "vectorDetail", &ToolOptions::vectorDetail,
                                                      options, allCases<VectorDetail>(), 240)}),
            row(QString(), {checkbox(QStringLiteral("Remove the background"), "vectorDropBackground",
                                     &ToolOptions::vectorDropBackground, options)}),
            note(QStringLiteral("Best for logos, icons and flat illustrations. Use fewer colours for cleaner shapes; "
                                "more detail follows the edges more closely but makes a bigger SVG. Photos turn into a "
                                "poster-like picture."))};
}

// The rows depend on the chosen format: PNG gives three items (format, scale, note) and PDF gives
// two (format, note). Changing the format therefore changes the shape of the list.
std::vector<OptionItem> exportSVG(const ToolOptions& options) {
    std::vector<OptionItem> items{row(QStringLiteral("Export as"),
                                      {enumPicker(ControlKind::Segmented, "svgFormat", &ToolOptions::svgFormat, options,
                                                  allCases<SVGExportFormat>(), 140)})};
    // The other branch speaks of PDF for everything that is not PNG, so a further export format
    // would need a branch of its own. While the scale row is gone, svgScale keeps its value in the
    // options and is shown again when PNG is chosen.
    if (options.svgFormat == SVGExportFormat::Png) {
        items.push_back(row(QStringLiteral("Scale"),
                            {numberChoices(&ToolOptions::svgScale, options, QStringLiteral("×"), 240)}));
        items.push_back(note(QStringLiteral("PNGs keep transparency. 2× and 3× are sharp on HiDPI screens and in apps.")));
    } else {
        items.push_back(note(QStringLiteral("PDFs stay vector, so they print and scale without losing sharpness.")));
    }
    return items;
}

}  // namespace

// Called by optionItems for each tool without a fixed note that is neither an image nor a media
// tool. A new document tool with settings needs a case here and none in onlyNote, which is asked
// first and would hide its rows.
std::vector<OptionItem> documentToolItems(Tool tool, const ToolOptions& options) {
    switch (tool) {
    case Tool::ImagesToPDF:
        return imagesToPDF(options);
    case Tool::PdfToImages:
        return pdfToImages(options);
    case Tool::RotatePDF:
        return rotatePDF(options);
    case Tool::OptimizeLottie:
        return optimizeLottie(options);
    case Tool::Vectorize:
        return vectorize(options);
    case Tool::ExportSVG:
        return exportSVG(options);
    // An empty list is a valid answer: the panel then consists of the divider and the output rows.
    default:
        return {};
    }
}

}  // namespace quarrix
