// The PDF tools that go through the image engine: pictures into PDFs, and pages into pictures.
#include "engine/tool_modules.h"

namespace quarrix {

void registerPdfPictureTools(ToolModuleRegistry& registry) {
    for (Tool tool : {Tool::ImagesToPDF, Tool::PdfToImages}) registry.addBranch(tool, runPdfPictureTool);
    registry.setCombinedOutputWriter(Tool::ImagesToPDF, writePicturesPdf);
}

}  // namespace quarrix
