// The PDF tools that need MuPDF and qpdf alone, and the one document of merging.
#include "engine/tool_modules.h"

namespace quarrix {

void registerPdfTools(ToolModuleRegistry& registry) {
    for (Tool tool : {Tool::MergePDFs, Tool::SplitPDF, Tool::CompressPDF, Tool::RotatePDF, Tool::ProtectPDF,
                      Tool::EditPDF})
        registry.addBranch(tool, runPdfTool);
    registry.setCombinedOutputWriter(Tool::MergePDFs, writeMergedPdf);
}

}  // namespace quarrix
