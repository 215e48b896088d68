// Inside the PDF pictures module, the searchable text layer of images-to-pdf --ocr is written by the
// recognition module, loaded by the first job that asks for it: pictures into PDFs without
// --ocr never need Tesseract. This definition takes the place of the engine's own
// (engine/text_layer_writer.cpp), which the recognition module holds.
#include "engine/text_layer.h"
#include "engine/tool_modules.h"

namespace quarrix {

void addTextLayer(const std::filesystem::path& pdf, const JobControl* control) { textLayerWriter()(pdf, control); }

}  // namespace quarrix
