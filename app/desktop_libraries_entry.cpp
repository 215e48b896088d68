// The entry point of the desktop's module of heavy libraries (app/desktop_libraries.h).
#include "app/desktop_libraries.h"

extern "C" __attribute__((visibility("default"))) void quarrix_fill_desktop_libraries(quarrix::DesktopLibraries& libraries) {
    quarrix::fillDesktopLibraries(libraries);
}
