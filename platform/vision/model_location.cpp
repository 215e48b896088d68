/*
 * Builds a list of folders in order of priority and returns the first regular file of the wanted
 * name. The list is rebuilt from the environment and the binary's own place at every lookup, so a
 * file in an earlier folder hides its namesakes further down.
 */
#include "platform/vision/model_location.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>

namespace quarrix::vision {

namespace stdfs = std::filesystem;

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void addOnce(std::vector<stdfs::path>& folders, const stdfs::path& folder) {
    // Relative entries in the XDG variables are invalid under the XDG base directory rules; ignored.
    if (folder.empty() || !folder.is_absolute()) return;
    // Purely textual: /opt/bin/../share and /opt/share become one entry, but folders joined by a
    // symbolic link stay separate.
    const auto normal = folder.lexically_normal();
    if (std::find(folders.begin(), folders.end(), normal) == folders.end()) folders.push_back(normal);
}

}  // namespace

std::vector<stdfs::path> modelFolders() {
    std::vector<stdfs::path> folders;
    if (const char* override = std::getenv(modelFolderVariable)) {
        folders.emplace_back(override);
        return folders;
    }

    std::error_code error;
    const auto binary = stdfs::read_symlink("/proc/self/exe", error);
    if (!error) {
        addOnce(folders, binary.parent_path() / "data" / "models");
        addOnce(folders, binary.parent_path() / ".." / "share" / "quarrix" / "models");
    }

    const auto dataHome = environment("XDG_DATA_HOME");
    if (!dataHome.empty()) {
        addOnce(folders, stdfs::path(dataHome) / "quarrix" / "models");
    } else if (const auto home = environment("HOME"); !home.empty()) {
        addOnce(folders, stdfs::path(home) / ".local" / "share" / "quarrix" / "models");
    }

    // The system folders come last even when XDG_DATA_DIRS leaves them out: the set-up script
    // run as root installs into /usr/local/share, whatever a desktop session sets.
    std::string dataDirs = environment("XDG_DATA_DIRS");
    // With the variable unset, the leading colon yields an empty first entry; its path is then
    // relative, so addOnce drops it.
    dataDirs += ":/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= dataDirs.size()) {
        // The last entry has no colon, so the end is clamped to the size: "/a:/b" gives 0–2, then
        // 3–5, and start 6 ends the loop.
        const auto end = std::min(dataDirs.find(':', start), dataDirs.size());
        addOnce(folders, stdfs::path(dataDirs.substr(start, end - start)) / "quarrix" / "models");
        start = end + 1;
    }
    return folders;
}

std::optional<stdfs::path> findModel(std::string_view fileName) {
    for (const auto& folder : modelFolders()) {
        std::error_code error;
        const auto candidate = folder / fileName;
        // With the error code, a missing or unreadable folder counts as no match instead of
        // throwing.
        if (stdfs::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

}  // namespace quarrix::vision
