#include "engine/file_collector.h"

#include "catalog/file_kind.h"
#include "convert/job/output_planner.h"
#include "platform/fs/file_system.h"
#include "platform/text/text.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace quarrix {

namespace {

namespace stdfs = std::filesystem;

// Folders that desktop environments and file managers treat as one document or program.
bool isPackageName(const stdfs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".rtfd" || extension == ".app" || extension == ".bundle" || extension == ".framework";
}

bool isHiddenName(const stdfs::path& name) {
    const std::string& text = name.native();
    return !text.empty() && text.front() == '.';
}

// The regular files inside one folder, sorted by full path in the file manager's order.
std::vector<stdfs::path> folderFiles(const stdfs::path& folder, Subfolders subfolders) {
    std::vector<stdfs::path> kept;
    std::error_code error;
    stdfs::recursive_directory_iterator it(folder, stdfs::directory_options::skip_permission_denied, error);
    if (error) return kept;
    const auto& outputFolderNames = OutputPlanner::allSubfolderNames();
    for (; it != stdfs::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        const stdfs::directory_entry& entry = *it;
        const stdfs::path name = entry.path().filename();
        // Links are never followed or kept. For everything else the type comes from the
        // directory data itself, with no stat per entry.
        std::error_code typeError;
        if (entry.is_symlink(typeError) || typeError) continue;
        const bool isFolder = entry.is_directory(typeError);
        if (isHiddenName(name) || outputFolderNames.count(name.native())) {
            if (isFolder) it.disable_recursion_pending();
            continue;
        }
        if (isFolder) {
            if (subfolders == Subfolders::Skip || isPackageName(name)) it.disable_recursion_pending();
            continue;
        }
        if (entry.is_regular_file(typeError) && !typeError) kept.push_back(entry.path());
    }
    // One collation key per file rather than a collation per comparison: a folder of 20,000
    // files would otherwise spend most of its listing inside the collator. Every path starts
    // with the folder's own, up to a separator, so the part after it orders them alike.
    const std::size_t sharedLength = folder.native().size();
    std::vector<std::pair<std::string, stdfs::path>> keyed;
    keyed.reserve(kept.size());
    for (auto& file : kept) {
        const std::string_view own = std::string_view(file.native()).substr(std::min(sharedLength, file.native().size()));
        keyed.emplace_back(text::nameSortKey(own), std::move(file));
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < keyed.size(); ++i) kept[i] = std::move(keyed[i].second);
    return kept;
}

}  // namespace

bool FileCollector::isDirectory(const stdfs::path& path) {
    return fs::itemInfo(path).isFolder && !isPackageName(path.filename());
}

std::vector<stdfs::path> FileCollector::expand(const std::vector<stdfs::path>& items, Subfolders subfolders) {
    std::vector<stdfs::path> result;
    std::unordered_set<std::string> seen;
    for (const auto& item : items) {
        if (isDirectory(item)) {
            // A folder's entries are its path plus names that hold no "." or ".." part, so the
            // standard form of each is the folder's own plus the rest: one standardizing per
            // folder handed over, not one per file.
            const std::string root = fs::standardized(item).native();
            const std::size_t given = item.native().size();
            for (auto& file : folderFiles(item, subfolders)) {
                std::string_view rest = std::string_view(file.native()).substr(std::min(given, file.native().size()));
                while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
                std::string key = root;
                if (key.empty() || key.back() != '/') key += '/';
                key += rest;
                if (seen.insert(std::move(key)).second) result.push_back(std::move(file));
            }
            continue;
        }
        std::error_code error;
        if (stdfs::exists(item, error) && seen.insert(fs::standardized(item).native()).second) result.push_back(item);
    }
    return result;
}

std::vector<stdfs::path> FileCollector::files(Tool tool, const std::vector<stdfs::path>& files) {
    std::vector<stdfs::path> result;
    const InputKind wanted = inputKind(tool);
    for (const auto& file : files) {
        if (accepts(wanted, fileKind(file))) result.push_back(file);
    }
    return result;
}

std::vector<stdfs::path> FileCollector::files(Tool tool, std::vector<stdfs::path>&& files) {
    const InputKind wanted = inputKind(tool);
    std::erase_if(files, [wanted](const stdfs::path& file) { return !accepts(wanted, fileKind(file)); });
    return std::move(files);
}

std::int64_t FileCollector::fileSize(const stdfs::path& path) {
    const fs::ItemInfo info = fs::itemInfo(path);
    if (info.isFolder && !isPackageName(path.filename())) {
        std::int64_t total = 0;
        for (const auto& file : folderFiles(path, Subfolders::Include)) total += fileSize(file);
        return total;
    }
    // A package is measured as the item itself, as file managers show it.
    return info.size;
}

}  // namespace quarrix
