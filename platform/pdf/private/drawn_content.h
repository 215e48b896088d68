// Whether a content stream draws anything at all: it shows text, paints a path, an image or a
// shading, or draws a form. Some office suites write the appearances of their fields as empty
// streams, or as no more than the marked-content wrapper of variable text and a font setting, and
// leave the drawing to the reader. Plain C++ on the stream's bytes.
#pragma once

#include <string_view>

namespace quarrix::pdf::detail {

bool contentDrawsSomething(std::string_view content);

}  // namespace quarrix::pdf::detail
