// The static engine that tests and benchmarks link holds every branch itself: loading a module
// is calling its registration.
#include "engine/tool_modules.h"

namespace quarrix {

void loadToolModule(ToolModule module, ToolModuleRegistry& registry) {
    switch (module) {
    case ToolModule::Images: return registerImageTools(registry);
    case ToolModule::Background: return registerBackgroundTool(registry);
    case ToolModule::Pdf: return registerPdfTools(registry);
    case ToolModule::PdfPictures: return registerPdfPictureTools(registry);
    case ToolModule::Ocr: return registerOcrTools(registry);
    case ToolModule::Markdown: return registerMarkdownTool(registry);
    case ToolModule::Media: return registerMediaTools(registry);
    case ToolModule::Gif: return registerGifTools(registry);
    case ToolModule::Lottie: return registerLottieTools(registry);
    case ToolModule::Vector: return registerVectorTools(registry);
    case ToolModule::Sound: return registerSoundTools(registry);
    }
}

}  // namespace quarrix
