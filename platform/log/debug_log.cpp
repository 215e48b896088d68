/*
 * Checks a cached switch, then sends each message to stderr as one prebuilt line.
 */
#include "platform/log/debug_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace quarrix {

bool DebugLog::isEnabled() {
    static const bool isOn = [] {
        const char* value = std::getenv("QUARRIX_DEBUG");
        // Compared as text: "00" or "false" still turns logging on.
        return value && *value && std::string_view(value) != "0";
    }();
    return isOn;
}

void DebugLog::write(std::string_view area, std::string_view text) {
    if (!isEnabled()) return;
    static std::mutex lock;
    std::string line = "quarrix[";
    line.append(area).append("]: ").append(text).push_back('\n');
    // Locked only once the line is built, so threads wait just for output.
    std::lock_guard guard(lock);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quarrix
