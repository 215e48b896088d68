#include "engine/file_collector.h"

#include "catalog/file_kind.h"
#include "convert/job/output_planner.h"
#include "platform/fs/file_system.h"
#include "platform/text/text.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>

namespace quarrix {

namespace {

namespace stdfs = std::filesystem;

// Folders that desktop environments and file managers treat as one document or program.
bool isPackageName(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string extension(name.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".rtfd" || extension == ".app" || extension == ".bundle" || extension == ".framework";
}

bool isPackageName(const stdfs::path& path) { return isPackageName(std::string_view(path.filename().native())); }

// The regular files below one folder, as path texts that start with the folder's own.
std::vector<std::string> listFiles(const stdfs::path& folder, Subfolders subfolders) {
    std::vector<std::string> files;
    const auto& outputFolderNames = OutputPlanner::allSubfolderNames();
    std::vector<std::string> pending{folder.native()};
    while (!pending.empty()) {
        std::string current = std::move(pending.back());
        pending.pop_back();
        if (current.empty() || current.back() != '/') current += '/';
        // Links are never followed or kept. The type of everything else comes from the
        // directory data itself, with no stat per entry; a folder that can't be read is left out.
        fs::forEachEntry(current, [&](std::string_view name, fs::EntryType type) {
            if (type == fs::EntryType::Link || type == fs::EntryType::Other) return;
            if (name.front() == '.' || outputFolderNames.count(name)) return;
            if (type == fs::EntryType::Folder) {
                if (subfolders == Subfolders::Include && !isPackageName(name)) pending.push_back(current + std::string(name));
                return;
            }
            files.push_back(current + std::string(name));
        });
    }
    return files;
}

// One collation key per file rather than a collation per comparison: a folder of 20,000 files
// would otherwise spend most of its listing inside the collator. The keys of a long list are
// made on several threads at once; the collator is only read.
std::vector<std::string> sortKeys(const std::vector<std::string>& files, std::size_t sharedLength) {
    std::vector<std::string> keys(files.size());
    auto makeKeys = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const std::string_view own = std::string_view(files[i]).substr(std::min(sharedLength, files[i].size()));
            keys[i] = text::nameSortKey(own);
        }
    };
    constexpr std::size_t filesPerThread = 2048;
    const std::size_t threadCount = std::min<std::size_t>(
        std::max(std::thread::hardware_concurrency(), 1u), (files.size() + filesPerThread - 1) / filesPerThread);
    if (threadCount <= 1) {
        makeKeys(0, files.size());
        return keys;
    }
    const std::size_t share = (files.size() + threadCount - 1) / threadCount;
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threadCount; ++t)
        helpers.emplace_back(makeKeys, std::min(files.size(), t * share), std::min(files.size(), (t + 1) * share));
    makeKeys(0, std::min(files.size(), share));
    return keys;
}

// The regular files inside one folder, sorted by full path in the file manager's order.
std::vector<stdfs::path> folderFiles(const stdfs::path& folder, Subfolders subfolders) {
    std::vector<std::string> files = listFiles(folder, subfolders);
    // Every path starts with the folder's own, up to a separator, so the part after it orders
    // them alike.
    const std::vector<std::string> keys = sortKeys(files, folder.native().size());
    std::vector<std::size_t> order(files.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<stdfs::path> kept;
    kept.reserve(files.size());
    for (const std::size_t i : order) kept.emplace_back(std::move(files[i]));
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
            std::vector<stdfs::path> files = folderFiles(item, subfolders);
            // A folder lists each of its files once: a lone folder needs no check for repeats.
            if (items.size() == 1) return files;
            const std::string root = fs::standardized(item).native();
            const std::size_t given = item.native().size();
            for (auto& file : files) {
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
