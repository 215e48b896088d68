#include "platform/fs/system_reason.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>

namespace quarrix::fs {

namespace {

// What can make a write fail for reasons outside the program: the volume, the quota, the file
// size limit, the device, the permissions, or a folder that went away.
constexpr int writeFailures[] = {ENOSPC, EDQUOT, EFBIG, EIO, EROFS, EACCES, EPERM, ENOENT, ENAMETOOLONG};

}  // namespace

std::optional<std::string> writeFailureReason(int errorNumber) {
    for (const int failure : writeFailures)
        if (failure == errorNumber) return std::string(std::strerror(errorNumber));
    return std::nullopt;
}

std::optional<std::string> fullVolumeReason(const std::filesystem::path& folder) {
    struct statvfs volume {};
    if (::statvfs(folder.c_str(), &volume) != 0 || volume.f_bavail > 0) return std::nullopt;
    return std::string(std::strerror(ENOSPC));
}

std::optional<std::string> systemReasonIn(std::string_view message, std::string_view ignoring) {
    std::string text(message);
    if (!ignoring.empty()) {
        for (std::size_t at = text.find(ignoring); at != std::string::npos; at = text.find(ignoring, at))
            text.erase(at, ignoring.size());
    }
    for (const int failure : writeFailures) {
        const char* description = std::strerror(failure);
        if (text.find(description) != std::string::npos) return std::string(description);
    }
    return std::nullopt;
}

}  // namespace quarrix::fs
