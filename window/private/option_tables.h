// The rows of the tools that have settings of their own, one file per group of tools. The tools
// with only a note, the divider and the output rows belong to the options panel model itself.
#pragma once

#include "window/options_panel_model.h"

namespace quarrix {

// removeBackground, convert, resize, compress, rotate.
std::vector<OptionItem> imageToolItems(Tool tool, const ToolOptions& options, const OptionsCapabilities& capabilities);
// imagesToPDF, pdfToImages, rotatePDF, optimizeLottie, vectorize, exportSVG.
std::vector<OptionItem> documentToolItems(Tool tool, const ToolOptions& options);
// The seven video and audio tools.
std::vector<OptionItem> mediaToolItems(Tool tool, const ToolOptions& options, const OptionsCapabilities& capabilities);

}  // namespace quarrix
