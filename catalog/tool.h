// The fixed vocabulary every front end speaks: the 29 tools, the five groups the interface shows
// them in, and the kinds of input file a tool takes. These are data, not behaviour: the strings
// returned here are shown, typed on the command line and carried in tool links exactly as they
// stand, so changing one breaks stored links and scripts.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quarrix {

// Declaration order is significant: it is the order of allTools(), of the command-line usage
// and of the interface's lists.
enum class Tool {
    RemoveBackground,
    Convert,
    Resize,
    Compress,
    Rotate,
    Grayscale,
    StripMetadata,
    ImagesToPDF,
    PdfToImages,
    MergePDFs,
    SplitPDF,
    CompressPDF,
    OcrPDF,
    RotatePDF,
    ProtectPDF,
    EditPDF,
    ExtractText,
    Markdown,
    OptimizeLottie,
    DotLottie,
    Vectorize,
    ExportSVG,
    CompressVideo,
    VideoToMP4,
    VideoToMP3,
    VideoToGIF,
    GifToVideo,
    ConvertAudio,
    AudioToVideo,
};

inline constexpr std::size_t toolCount = 29;

enum class ToolCategory { Image, Pdf, Editor, Media, Text };

// ImageOrPDF and DocumentOrPDF only describe what a tool accepts; no file is ever detected as one.
enum class InputKind { Image, Pdf, ImageOrPDF, Lottie, Svg, Video, Audio, Gif, Document, DocumentOrPDF };

// Every tool in declaration order.
const std::array<Tool, toolCount>& allTools();

// The case name ("removeBackground"): what tool links, Services requests and stored data carry.
std::string_view rawValue(Tool tool);
// Exact, case-sensitive match of a raw value; "EditPDF" and "edit-pdf" give nothing.
std::optional<Tool> toolFromRawValue(std::string_view text);

std::string_view title(Tool tool);
std::string_view subtitle(Tool tool);
// Name of the symbol image the interface shows for the tool.
std::string_view symbol(Tool tool);
// The word the command line accepts ("remove-bg").
std::string_view cliName(Tool tool);
// Exact, case-sensitive match; the first tool in catalog order wins.
std::optional<Tool> toolFromCliName(std::string_view text);

ToolCategory category(Tool tool);
// The kind of input the tool accepts.
InputKind inputKind(Tool tool);
// True for the editor tool alone: it opens a window instead of running as a job.
bool opensEditor(Tool tool);

// The categories in interface order (the text tools come last, unlike in the tool order).
const std::array<ToolCategory, 5>& allToolCategories();
// The display name, which is also the category's identifier ("Image Tools").
std::string_view rawValue(ToolCategory category);
std::optional<ToolCategory> toolCategoryFromRawValue(std::string_view text);

const std::array<InputKind, 10>& allInputKinds();
std::string_view pluralName(InputKind kind);
std::string_view singularName(InputKind kind);
std::string_view symbol(InputKind kind);

}  // namespace quarrix
