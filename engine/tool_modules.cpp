#include "engine/tool_modules.h"

#include <array>
#include <mutex>

namespace quarrix {

namespace {

// Filled by the modules' entry points, read by every worker thread: one lock guards both, and
// a module is loaded under it so that two files of one job never load it twice.
struct Registered {
    std::mutex mutex;
    std::array<ToolBranch, toolCount> branches{};
    std::array<bool, toolModuleCount> isLoaded{};
    std::array<CombinedOutputWriter, toolCount> combinedOutputWriters{};
    PdfMarkdownReader pdfMarkdownReader = nullptr;
    TextLayerWriter textLayerWriter = nullptr;
    AudioConverter audioConverter = nullptr;
};

Registered& registered() {
    static Registered table;
    return table;
}

// Called with the lock held. A module that failed to load is tried again by the next file: the
// failure is cheap, and the next try may find a module installed meanwhile.
void ensureLoaded(Registered& table, ToolModule module) {
    const auto index = static_cast<std::size_t>(module);
    if (table.isLoaded[index]) return;
    ToolModuleRegistry registry;
    loadToolModule(module, registry);
    table.isLoaded[index] = true;
}

// A function that `module` lends, loading the module the first time.
template <class Function>
Function lent(ToolModule module, Function Registered::*field) {
    Registered& table = registered();
    std::lock_guard lock(table.mutex);
    ensureLoaded(table, module);
    if (!(table.*field)) toolNotAvailable();
    return table.*field;
}

// What the module of `tool` lends for that tool, loading the module the first time.
template <class Function>
Function lentFor(Tool tool, std::array<Function, toolCount> Registered::*field) {
    Registered& table = registered();
    std::lock_guard lock(table.mutex);
    ensureLoaded(table, moduleOf(tool));
    if (Function function = (table.*field)[static_cast<std::size_t>(tool)]) return function;
    toolNotAvailable();
}

}  // namespace

ToolModule moduleOf(Tool tool) {
    switch (tool) {
    case Tool::Convert:
    case Tool::Resize:
    case Tool::Compress:
    case Tool::Rotate:
    case Tool::Grayscale:
    case Tool::StripMetadata:
        return ToolModule::Images;
    case Tool::RemoveBackground:
        return ToolModule::Background;
    case Tool::ImagesToPDF:
    case Tool::PdfToImages:
        return ToolModule::PdfPictures;
    case Tool::MergePDFs:
    case Tool::SplitPDF:
    case Tool::CompressPDF:
    case Tool::RotatePDF:
    case Tool::ProtectPDF:
    case Tool::EditPDF:
        return ToolModule::Pdf;
    case Tool::ExtractText:
    case Tool::OcrPDF:
        return ToolModule::Ocr;
    case Tool::Markdown:
        return ToolModule::Markdown;
    case Tool::ConvertAudio:
        return ToolModule::Sound;
    case Tool::VideoToMP3:
    case Tool::CompressVideo:
    case Tool::VideoToMP4:
    case Tool::AudioToVideo:
        return ToolModule::Media;
    case Tool::VideoToGIF:
    case Tool::GifToVideo:
        return ToolModule::Gif;
    case Tool::OptimizeLottie:
    case Tool::DotLottie:
        return ToolModule::Lottie;
    case Tool::Vectorize:
    case Tool::ExportSVG:
        return ToolModule::Vector;
    }
    return ToolModule::Images;
}

const char* moduleName(ToolModule module) {
    switch (module) {
    case ToolModule::Images: return "images";
    case ToolModule::Background: return "background";
    case ToolModule::Pdf: return "pdf";
    case ToolModule::PdfPictures: return "pdf-pictures";
    case ToolModule::Ocr: return "ocr";
    case ToolModule::Markdown: return "markdown";
    case ToolModule::Media: return "media";
    case ToolModule::Gif: return "gif";
    case ToolModule::Lottie: return "lottie";
    case ToolModule::Vector: return "vector";
    case ToolModule::Sound: return "sound";
    }
    return "";
}

void ToolModuleRegistry::addBranch(Tool tool, ToolBranch branch) {
    registered().branches[static_cast<std::size_t>(tool)] = branch;
}

void ToolModuleRegistry::setCombinedOutputWriter(Tool tool, CombinedOutputWriter writer) {
    registered().combinedOutputWriters[static_cast<std::size_t>(tool)] = writer;
}

void ToolModuleRegistry::setPdfMarkdownReader(PdfMarkdownReader reader) { registered().pdfMarkdownReader = reader; }

void ToolModuleRegistry::setTextLayerWriter(TextLayerWriter writer) { registered().textLayerWriter = writer; }

void ToolModuleRegistry::setAudioConverter(AudioConverter converter) { registered().audioConverter = converter; }

ToolBranch branchFor(Tool tool) { return lentFor(tool, &Registered::branches); }

CombinedOutputWriter combinedOutputWriter(Tool tool) {
    return lentFor(tool, &Registered::combinedOutputWriters);
}

PdfMarkdownReader pdfMarkdownReader() { return lent(ToolModule::Ocr, &Registered::pdfMarkdownReader); }

TextLayerWriter textLayerWriter() { return lent(ToolModule::Ocr, &Registered::textLayerWriter); }

AudioConverter audioConverter() { return lent(ToolModule::Media, &Registered::audioConverter); }

}  // namespace quarrix
