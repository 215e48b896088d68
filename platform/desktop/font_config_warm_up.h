// Fontconfig reads its configuration and its font caches on first use: about ten milliseconds of
// a start's main thread, spent when the window asks for its first font. A start begins that
// reading on a thread of its own while the display connection is set up (which mostly waits on
// the display server), and waits for it before anything asks for a font.
#pragma once

#include <thread>

namespace quarrix {

class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Returns once fontconfig is ready; at once when it already is.
    void wait();

private:
    std::thread m_thread;
};

}  // namespace quarrix
