/*
 * Maps tools and tool groups to colours, and groups to short labels, through plain switches with
 * no state. Some tints are mixed from literal channels and others borrowed from the Theme brand
 * colours, so editing a brand colour there also changes the tools and tags that borrow it. Each
 * switch is followed by a fallback for values outside its cases.
 */
#include "look/tool_colors.h"

#include "look/theme.h"

namespace quarrix {
namespace {

// Channels run from 0 to 1, so 0.2 becomes 51 of 255. The casts spell out the narrowing from the
// table's double literals to float.
QColor rgb(double red, double green, double blue) { return QColor::fromRgbF(float(red), float(green), float(blue)); }

}  // namespace

QColor toolColor(Tool tool) {
    switch (tool) {
    case Tool::RemoveBackground: return rgb(0.93, 0.35, 0.62);
    case Tool::Convert: return Theme::brandPurple();
    case Tool::Resize: return rgb(0.2, 0.55, 1);
    case Tool::Compress: return rgb(0.08, 0.66, 0.62);
    case Tool::Rotate: return rgb(0.98, 0.55, 0.2);
    case Tool::Grayscale: return rgb(0.4, 0.4, 0.52);
    case Tool::StripMetadata: return rgb(0.94, 0.3, 0.36);
    case Tool::ImagesToPDF: return rgb(0.95, 0.38, 0.24);
    case Tool::PdfToImages: return rgb(0.25, 0.5, 0.98);
    case Tool::MergePDFs: return Theme::brandViolet();
    case Tool::SplitPDF: return Theme::brandPink();
    case Tool::CompressPDF: return rgb(0.1, 0.62, 0.7);
    case Tool::OcrPDF: return rgb(0.36, 0.34, 0.95);
    case Tool::RotatePDF: return rgb(0.97, 0.62, 0.18);
    case Tool::ProtectPDF: return rgb(0.9, 0.62, 0.1);
    case Tool::EditPDF: return rgb(0.86, 0.26, 0.7);
    case Tool::ExtractText: return rgb(0.16, 0.7, 0.4);
    case Tool::Markdown: return rgb(0.2, 0.62, 0.95);
    case Tool::OptimizeLottie: return rgb(0.05, 0.7, 0.58);
    case Tool::DotLottie: return rgb(0.1, 0.58, 0.86);
    case Tool::Vectorize: return rgb(0.72, 0.3, 0.92);
    case Tool::ExportSVG: return rgb(0.96, 0.5, 0.14);
    case Tool::CompressVideo: return rgb(0.13, 0.66, 0.7);
    case Tool::VideoToMP4: return rgb(0.24, 0.48, 0.98);
    case Tool::VideoToMP3: return rgb(0.98, 0.45, 0.22);
    case Tool::VideoToGIF: return rgb(0.93, 0.29, 0.45);
    case Tool::GifToVideo: return rgb(0.3, 0.42, 0.96);
    case Tool::ConvertAudio: return rgb(0.95, 0.3, 0.48);
    case Tool::AudioToVideo: return rgb(0.55, 0.36, 0.96);
    }
    // With no default label, a compiler can warn when a new Tool lacks a case; until it gets one,
    // it takes this purple.
    return Theme::brandPurple();
}

QColor tagColor(ToolCategory category) {
    switch (category) {
    case ToolCategory::Image: return Theme::brandPink();
    case ToolCategory::Pdf: return Theme::brandPurple();
    case ToolCategory::Editor: return rgb(0.05, 0.66, 0.56);
    case ToolCategory::Media: return rgb(0.95, 0.38, 0.3);
    case ToolCategory::Text: return rgb(0.2, 0.62, 0.95);
    }
    return Theme::brandPurple();
}

std::string_view shortName(ToolCategory category) {
    switch (category) {
    case ToolCategory::Image: return "Image";
    case ToolCategory::Pdf: return "PDF";
    case ToolCategory::Editor: return "Editor";
    case ToolCategory::Media: return "Media";
    case ToolCategory::Text: return "Text";
    }
    // An unlisted category gives an empty view. The labels are string literals, so the returned
    // views never dangle.
    return {};
}

}  // namespace quarrix
