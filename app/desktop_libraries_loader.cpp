// The program's way of filling the desktop's table: the module quarrix-desktop-libraries.so beside
// the executable, opened the first time a preview, a video's facts or an editor is asked for.
#include "app/desktop_libraries.h"

#include "platform/modules/module_library.h"

namespace quarrix {

void loadDesktopLibraries(DesktopLibraries& libraries) {
    using Fill = void(DesktopLibraries&);
    modules::entry<Fill>("desktop-libraries", "quarrix_fill_desktop_libraries")(libraries);
}

}  // namespace quarrix
