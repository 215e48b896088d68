// The PDF tools, and the one document of merging and of pictures into one PDF, over MuPDF.
#include "engine/tool_modules.h"

namespace quarrix {

void registerPdfTools(ToolModuleRegistry& registry) {
    for (Tool tool : {Tool::ImagesToPDF, Tool::PdfToImages, Tool::MergePDFs, Tool::SplitPDF, Tool::CompressPDF,
                      Tool::RotatePDF, Tool::ProtectPDF, Tool::EditPDF})
        registry.addBranch(tool, runPdfTool);
    registry.setCombinedOutputWriter(writeCombinedOutput);
}

}  // namespace quarrix
