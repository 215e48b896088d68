#include "platform/notify/artwork_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace quarrix::ArtworkFolder {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> environmentFolder(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return std::nullopt;
    return fs::path(value);
}

fs::path baseFolder() {
    if (auto runtime = environmentFolder("XDG_RUNTIME_DIR")) return *runtime;
    if (auto cache = environmentFolder("XDG_CACHE_HOME")) return *cache;
    if (auto home = environmentFolder("HOME")) return *home / ".cache";
    return {};
}

// Creates `folder` with mode 0700 unless it exists; then insists that it is a real folder of
// this user that nobody else may enter, tightening the mode of one of ours when needed.
bool ensurePrivateFolder(const fs::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return false;
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) return false;
    if ((info.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
    return true;
}

}  // namespace

std::optional<fs::path> ensure() {
    const fs::path base = baseFolder();
    if (base.empty()) return std::nullopt;
    std::error_code error;
    fs::create_directories(base, error);  // the cache folder may not exist yet
    const fs::path quarrix = base / "quarrix";
    const fs::path folder = quarrix / "notifications";
    if (!ensurePrivateFolder(quarrix) || !ensurePrivateFolder(folder)) return std::nullopt;
    return folder;
}

void clear() {
    const std::optional<fs::path> folder = ensure();
    if (!folder) return;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(*folder, error)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored)) fs::remove(entry.path(), ignored);
    }
}

}  // namespace quarrix::ArtworkFolder
