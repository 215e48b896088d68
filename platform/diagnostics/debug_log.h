// The debug log: where the libraries' own words about a failure go. People see only the
// program's fixed messages ("Couldn’t read “x.png”."); the decoder's "libpng read error" that
// explains one is kept for whoever investigates. Off unless the environment variable
// QUARRIX_DEBUG is set (to anything but "0"); then each entry is one line on the standard error
// stream, "quarrix debug (image): …", written whole even when several workers log at once.
#pragma once

#include <string_view>

namespace quarrix::diagnostics {

bool isDebugLogOn();

// `area` names the layer the detail comes from ("image", "ocr"); line breaks in `detail` are
// written as " / " so that an entry stays on one line.
void debugLog(std::string_view area, std::string_view detail);

}  // namespace quarrix::diagnostics
