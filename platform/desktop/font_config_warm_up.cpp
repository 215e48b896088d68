#include "platform/desktop/font_config_warm_up.h"

#include <fontconfig/fontconfig.h>

namespace quarrix {

// Fontconfig's first use is safe from any thread: should anything else reach it meanwhile, both
// load a configuration and one of them is kept.
FontConfigWarmUp::FontConfigWarmUp() : m_thread([] { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp() { wait(); }

void FontConfigWarmUp::wait() {
    if (m_thread.joinable()) m_thread.join();
}

}  // namespace quarrix
