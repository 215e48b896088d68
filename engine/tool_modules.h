// Which module holds each tool's branch. The heavy libraries (libvips, MuPDF, Tesseract, OpenCV,
// FFmpeg…) are reached only from the branches, so the branches are grouped by the libraries they
// need, one module per group, and a module is brought in the first time one of its tools runs:
// the program opens it as a shared module beside the executable (engine/tool_module_loader.cpp),
// while the static engine the tests link registers the same branches directly
// (engine/builtin_tool_modules.cpp). Each module has one entry point, quarrix_register_tools,
// which adds its branches to the registry.
#pragma once

#include "engine/tool_branches.h"

#include <filesystem>
#include <string>

namespace quarrix {

// Pdf holds the tools that need MuPDF and qpdf alone (merge, split, compress, rotate, protect);
// PdfPictures the two that also go through the image engine (images-to-pdf, pdf-to-images), so
// a merge never loads libvips and the codecs behind it.
enum class ToolModule { Images, Background, Pdf, PdfPictures, Ocr, Markdown, Media, Gif, Lottie, Vector, Sound };
inline constexpr std::size_t toolModuleCount = 11;

ToolModule moduleOf(Tool tool);
// The module's file is quarrix-<name>.so.
const char* moduleName(ToolModule module);

using ToolBranch = ItemResult (*)(const FileJob&);
using CombinedOutputWriter = CombinedOutput (*)(const CombinedOutputJob&);
// Markdown from a PDF: its text layer, or recognition for scanned pages. Lent by the recognition
// module so that the Markdown tool loads Tesseract and MuPDF only for PDF input.
using PdfMarkdownReader = std::string (*)(const std::filesystem::path&, const JobControl*, const ProgressCallback&);
// The searchable text layer of images-to-pdf --ocr (engine/text_layer.h), lent by the
// recognition module so that the PDF module loads Tesseract only when a job asks for it.
using TextLayerWriter = void (*)(const std::filesystem::path&, const JobControl*);
// The full sound conversion over FFmpeg (Convert Audio for every source and format), lent by the
// media module so that the sound module loads FFmpeg only for the files its plain path leaves.
using AudioConverter = ToolBranch;

// What a module's entry point fills in.
class ToolModuleRegistry {
public:
    void addBranch(Tool tool, ToolBranch branch);
    void setCombinedOutputWriter(Tool tool, CombinedOutputWriter writer);
    void setPdfMarkdownReader(PdfMarkdownReader reader);
    void setTextLayerWriter(TextLayerWriter writer);
    void setAudioConverter(AudioConverter converter);
};

// The branch of `tool`, loading its module the first time. Throws ToolError when the module is
// missing or does not hold the tool.
ToolBranch branchFor(Tool tool);
// The writer of a combining tool's one document, loading the tool's module the first time.
CombinedOutputWriter combinedOutputWriter(Tool tool);
PdfMarkdownReader pdfMarkdownReader();
TextLayerWriter textLayerWriter();
AudioConverter audioConverter();

// Brings one module in, once: defined by the program (opening the shared module) and by the
// static engine (calling the module's registration directly).
void loadToolModule(ToolModule module, ToolModuleRegistry& registry);

// The registrations, one per module, each in engine/modules/.
void registerImageTools(ToolModuleRegistry& registry);
void registerBackgroundTool(ToolModuleRegistry& registry);
void registerPdfTools(ToolModuleRegistry& registry);
void registerPdfPictureTools(ToolModuleRegistry& registry);
void registerOcrTools(ToolModuleRegistry& registry);
void registerMarkdownTool(ToolModuleRegistry& registry);
void registerMediaTools(ToolModuleRegistry& registry);
void registerGifTools(ToolModuleRegistry& registry);
void registerLottieTools(ToolModuleRegistry& registry);
void registerVectorTools(ToolModuleRegistry& registry);
void registerSoundTools(ToolModuleRegistry& registry);

}  // namespace quarrix

// The one entry point every tool module exports.
extern "C" void quarrix_register_tools(quarrix::ToolModuleRegistry& registry);
