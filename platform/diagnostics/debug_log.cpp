/*
 * Entries are built as one string and written by a single fwrite under a lock, so threads cannot
 * mix their text.
 */
#include "platform/diagnostics/debug_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace quarrix::diagnostics {

bool isDebugLogOn() {
    // Worked out on the first call and kept, so changing the variable later in the run does
    // nothing; an empty value counts as off.
    static const bool isOn = [] {
        const char* value = std::getenv("QUARRIX_DEBUG");
        return value && *value && std::string_view(value) != "0";
    }();
    return isOn;
}

void debugLog(std::string_view area, std::string_view detail) {
    if (!isDebugLogOn()) return;
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.remove_suffix(1);
    std::string line = "quarrix debug (" + std::string(area) + "): ";
    for (const char c : detail) {
        if (c == '\n') {
            line += " / ";
        } else {
            line += c;
        }
    }
    line += '\n';
    static std::mutex lock;
    std::lock_guard guard(lock);
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace quarrix::diagnostics
