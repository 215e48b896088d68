/*
 * Answers questions about tools, their categories and their input kinds from three constant
 * tables. The attribute functions turn an enumerator into a row index, while the lookups from text
 * scan the rows for an exact match and give nothing when there is none. Adding a tool therefore
 * means adding its enumerator and its row at the same position, with toolCount raised to match,
 * which two assertions check. The category and kind tables rely on the same indexing without such
 * a check. Nothing here changes after initialization, so calls from several threads need no
 * locking.
 */
#include "catalog/tool.h"

namespace quarrix {
namespace {

// Carries three separate names: rawValue and cliName each have their own lookup, and title is for
// display. Mostly they differ, as in "mergePDFs", "merge-pdfs" and "Merge PDFs". The views point
// at string literals, so they stay valid for the whole run.
struct ToolRow {
    Tool tool;
    std::string_view rawValue;
    std::string_view title;
    std::string_view cliName;
    std::string_view symbol;
    ToolCategory category;
    InputKind input;
    std::string_view subtitle;
};

using C = ToolCategory;
using K = InputKind;

// One row per tool, in declaration order; rows are indexed by the enumerator's value.
constexpr ToolRow toolRows[] = {
    {Tool::RemoveBackground, "removeBackground", "Remove Background", "remove-bg", "person.and.background.dotted",
     C::Image, K::Image, "Cut out the subject and make the background transparent, using on-device AI."},
    {Tool::Convert, "convert", "Convert Format", "convert", "arrow.triangle.2.circlepath", C::Image, K::Image,
     "JPG ↔ PNG, HEIC or WebP to JPG, TIFF and more."},
    {Tool::Resize, "resize", "Resize", "resize", "arrow.up.left.and.arrow.down.right", C::Image, K::Image,
     "Scale images to an exact size or a percentage."},
    {Tool::Compress, "compress", "Compress", "compress", "arrow.down.right.and.arrow.up.left", C::Image, K::Image,
     "Shrink file size for email and the web."},
    {Tool::Rotate, "rotate", "Rotate & Flip", "rotate", "rotate.right", C::Image, K::Image,
     "Rotate 90°/180° or mirror images."},
    {Tool::Grayscale, "grayscale", "Black & White", "grayscale", "circle.lefthalf.filled", C::Image, K::Image,
     "Convert images to black & white."},
    {Tool::StripMetadata, "stripMetadata", "Remove Metadata", "strip-metadata", "location.slash", C::Image, K::Image,
     "Remove EXIF, GPS location and camera details before sharing."},
    {Tool::ImagesToPDF, "imagesToPDF", "Images to PDF", "images-to-pdf", "doc.richtext", C::Pdf, K::Image,
     "Combine images into one PDF, or make one PDF per image."},
    {Tool::PdfToImages, "pdfToImages", "PDF to Images", "pdf-to-images", "photo.on.rectangle.angled", C::Pdf, K::Pdf,
     "Export every page of a PDF as an image."},
    {Tool::MergePDFs, "mergePDFs", "Merge PDFs", "merge-pdfs", "doc.on.doc", C::Pdf, K::Pdf,
     "Join several PDFs into a single document."},
    {Tool::SplitPDF, "splitPDF", "Split PDF", "split-pdf", "scissors", C::Pdf, K::Pdf,
     "Save every page of a PDF as its own file."},
    {Tool::CompressPDF, "compressPDF", "Compress PDF", "compress-pdf", "doc.zipper", C::Pdf, K::Pdf,
     "Shrink PDFs for email while keeping text selectable."},
    {Tool::OcrPDF, "ocrPDF", "Make PDF Searchable", "ocr-pdf", "doc.text.magnifyingglass", C::Pdf, K::Pdf,
     "Recognize text in scanned PDFs so you can search, select and copy it."},
    {Tool::RotatePDF, "rotatePDF", "Rotate PDF", "rotate-pdf", "rectangle.portrait.rotate", C::Pdf, K::Pdf,
     "Fix sideways or upside-down pages."},
    {Tool::ProtectPDF, "protectPDF", "Password-Protect PDF", "protect-pdf", "lock.doc", C::Pdf, K::Pdf,
     "Lock PDFs so they need a password to open."},
    {Tool::EditPDF, "editPDF", "Edit PDF", "edit-pdf", "square.and.pencil", C::Pdf, K::Pdf,
     "Sign, fill in forms, add and change text, mark up, and reorder, insert, extract, rotate or delete pages."},
    {Tool::ExtractText, "extractText", "Extract Text (OCR)", "extract-text", "text.viewfinder", C::Text,
     K::ImageOrPDF, "Copy the text out of screenshots, photos of documents and scanned PDFs."},
    {Tool::Markdown, "markdown", "Text ⇄ Markdown", "markdown", "doc.plaintext", C::Text, K::DocumentOrPDF,
     "Turn Word, RTF, HTML, text files and PDFs into Markdown (.md), or Markdown back into plain text."},
    {Tool::OptimizeLottie, "optimizeLottie", "Optimize Lottie", "optimize-lottie", "gauge.with.dots.needle.67percent",
     C::Editor, K::Lottie, "Shrink Lottie JSON and dotLottie files without changing how they look."},
    {Tool::DotLottie, "dotLottie", "Lottie ⇄ dotLottie", "dotlottie", "shippingbox", C::Editor, K::Lottie,
     "Package Lottie JSON into the smaller .lottie format, or unpack .lottie back to JSON."},
    {Tool::Vectorize, "vectorize", "Raster to Vector", "vectorize", "pencil.and.scribble", C::Editor, K::Image,
     "Trace PNG and JPG logos, icons and illustrations into clean, editable SVG."},
    {Tool::ExportSVG, "exportSVG", "SVG to PNG / PDF", "export-svg", "square.and.arrow.up.on.square", C::Editor,
     K::Svg, "Export SVGs as crisp PNGs at any scale, or as vector PDFs."},
    {Tool::CompressVideo, "compressVideo", "Compress Video", "compress-video", "film.stack", C::Media, K::Video,
     "Make MOV and MP4 videos smaller to send and share, at the quality you choose."},
    {Tool::VideoToMP4, "videoToMP4", "Video to MP4", "video-to-mp4", "arrow.triangle.2.circlepath.camera", C::Media,
     K::Video,
     "Turn MOV, M4V and other videos into MP4s that play everywhere, without losing quality when possible."},
    {Tool::VideoToMP3, "videoToMP3", "Video to MP3", "video-to-mp3", "waveform", C::Media, K::Video,
     "Save the sound from videos as MP3 files."},
    {Tool::VideoToGIF, "videoToGIF", "Video to GIF", "video-to-gif", "film", C::Media, K::Video,
     "Turn short clips into looping GIFs for chats, docs and slides."},
    {Tool::GifToVideo, "gifToVideo", "GIF to Video", "gif-to-video", "play.rectangle.on.rectangle", C::Media, K::Gif,
     "Convert GIFs to MP4 video, often many times smaller."},
    {Tool::ConvertAudio, "convertAudio", "Convert Audio", "convert-audio", "music.note", C::Media, K::Audio,
     "Convert between MP3, M4A, WAV, AIFF and FLAC, at the quality you choose."},
    {Tool::AudioToVideo, "audioToVideo", "Audio to MP4", "audio-to-mp4", "music.note.tv", C::Media, K::Audio,
     "Turn MP3s and other audio into MP4 videos, with a still picture, for sharing and uploading."},
};
// Catches a missing or surplus row. Together with the order check below it ensures that each index
// under toolCount finds the row of its own tool.
static_assert(std::size(toolRows) == toolCount);

// Compares each row's enumerator with its index. With two neighbouring rows swapped, the first of
// them holds a value one higher than its index and the result is false.
constexpr bool rowsFollowDeclarationOrder() {
    for (std::size_t i = 0; i < std::size(toolRows); ++i)
        if (static_cast<std::size_t>(toolRows[i].tool) != i) return false;
    return true;
}
// Without this, a misplaced row would still compile, and row would hand out another tool's title,
// command-line name and input kind.
static_assert(rowsFollowDeclarationOrder());

// No bounds check: the argument must be a declared enumerator, not a number cast from outside.
// Text from outside goes through toolFromRawValue or toolFromCliName, which return only tools
// found in the table.
const ToolRow& row(Tool tool) { return toolRows[static_cast<std::size_t>(tool)]; }

// The raw value is readable text such as "Video & Audio", and toolCategoryFromRawValue matches
// that same text, so rewording it also changes what the lookup accepts.
struct CategoryRow {
    ToolCategory category;
    std::string_view rawValue;
};
// Indexed by ToolCategory value in rawValue, so the rows must follow that enumeration's
// declaration order. No assertion guards this, unlike the tool rows.
constexpr CategoryRow categoryRows[] = {
    {C::Image, "Image Tools"}, {C::Pdf, "PDF Tools"}, {C::Editor, "Editor Tools"},
    {C::Media, "Video & Audio"}, {C::Text, "Text"},
};

// Plural and singular are stored separately because one can't be derived from the other: the two
// combined kinds, such as "images or PDFs", use plain "file" in the singular.
struct KindRow {
    InputKind kind;
    std::string_view pluralName;
    std::string_view singularName;
    std::string_view symbol;
};
// Must follow the declaration order of InputKind, since row below indexes it by value; a kind
// inserted in the middle of the enumeration needs its row at the same place. Symbols may repeat,
// as Image and Gif show, so a symbol doesn't identify a kind.
constexpr KindRow kindRows[] = {
    {K::Image, "images", "image", "photo.fill"},
    {K::Pdf, "PDFs", "PDF", "doc.fill"},
    {K::ImageOrPDF, "images or PDFs", "file", "doc.on.doc.fill"},
    {K::Lottie, "Lottie files", "Lottie file", "sparkles"},
    {K::Svg, "SVGs", "SVG", "scribble"},
    {K::Video, "videos", "video", "film.fill"},
    {K::Audio, "audio files", "audio file", "waveform"},
    {K::Gif, "GIFs", "GIF", "photo.fill"},
    {K::Document, "documents", "document", "doc.plaintext.fill"},
    {K::DocumentOrPDF, "documents or PDFs", "file", "doc.plaintext.fill"},
};

// An overload of the tool version, chosen by the argument's type, with the same requirement that
// the value be a declared enumerator.
const KindRow& row(InputKind kind) { return kindRows[static_cast<std::size_t>(kind)]; }

}  // namespace

// Copied from the rows on the first call, so the list can't drift from the table and has the same
// order. Later calls return the same array.
const std::array<Tool, toolCount>& allTools() {
    static const std::array<Tool, toolCount> tools = [] {
        std::array<Tool, toolCount> result{};
        // Staying within both arrays depends on the assertion that the table has exactly toolCount
        // rows.
        for (std::size_t i = 0; i < toolCount; ++i) result[i] = toolRows[i].tool;
        return result;
    }();
    return tools;
}

std::string_view rawValue(Tool tool) { return row(tool).rawValue; }
std::string_view title(Tool tool) { return row(tool).title; }
std::string_view subtitle(Tool tool) { return row(tool).subtitle; }
std::string_view symbol(Tool tool) { return row(tool).symbol; }
std::string_view cliName(Tool tool) { return row(tool).cliName; }
// Says only where a tool is grouped; opensEditor is a separate question.
ToolCategory category(Tool tool) { return row(tool).category; }
// The kind a tool asks for, which may be a combined one: ExtractText gives ImageOrPDF and Markdown
// gives DocumentOrPDF. Comparing it for equality with a file's detected kind would turn those
// files away; accepts does the proper matching.
InputKind inputKind(Tool tool) { return row(tool).input; }
// Not the same as the Editor category: EditPDF is grouped under Pdf, and the tools grouped under
// Editor give false here.
bool opensEditor(Tool tool) { return tool == Tool::EditPDF; }

// Case-sensitive, and the first matching row wins, so raw values must stay unique. "mergePDFs"
// gives MergePDFs, while the command-line spelling "merge-pdfs" gives nothing.
std::optional<Tool> toolFromRawValue(std::string_view text) {
    for (const auto& entry : toolRows)
        if (entry.rawValue == text) return entry.tool;
    return std::nullopt;
}

// The counterpart for command-line names: "merge-pdfs" is found and "mergePDFs" is not. Letter
// case isn't folded, so "Resize" gives nothing although "resize" matches.
std::optional<Tool> toolFromCliName(std::string_view text) {
    for (const auto& entry : toolRows)
        if (entry.cliName == text) return entry.tool;
    return std::nullopt;
}

// Written out separately from categoryRows, so a new category has to be added to both, and the
// array size in the return type has to grow with it.
const std::array<ToolCategory, 5>& allToolCategories() {
    static constexpr std::array<ToolCategory, 5> categories = {C::Image, C::Pdf, C::Editor, C::Media, C::Text};
    return categories;
}

std::string_view rawValue(ToolCategory category) {
    return categoryRows[static_cast<std::size_t>(category)].rawValue;
}

// Expects the full text, so "Image Tools" gives Image but "Image" gives nothing.
std::optional<ToolCategory> toolCategoryFromRawValue(std::string_view text) {
    for (const auto& entry : categoryRows)
        if (entry.rawValue == text) return entry.category;
    return std::nullopt;
}

// The size is part of the return type. If it were raised without adding an entry, the last element
// would silently become the enumerator with value 0 instead of failing to compile.
const std::array<InputKind, 10>& allInputKinds() {
    static constexpr std::array<InputKind, 10> kinds = {K::Image, K::Pdf,   K::ImageOrPDF, K::Lottie,   K::Svg,
                                                        K::Video, K::Audio, K::Gif,        K::Document, K::DocumentOrPDF};
    return kinds;
}

// For ImageOrPDF this gives "images or PDFs" where singularName gives "file", so wording for one
// file and for several must each use its own function.
std::string_view pluralName(InputKind kind) { return row(kind).pluralName; }
std::string_view singularName(InputKind kind) { return row(kind).singularName; }
std::string_view symbol(InputKind kind) { return row(kind).symbol; }

}  // namespace quarrix
