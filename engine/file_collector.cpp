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

// The regular files below one folder, as path texts that start with the folder's own, each with
// its identity.
struct Listing {
    std::vector<std::string> files;
    std::vector<fs::FileId> ids;
};

Listing listFiles(const stdfs::path& folder, Subfolders subfolders) {
    Listing listing;
    const auto& outputFolderNames = OutputPlanner::allSubfolderNames();
    std::vector<std::string> pending{folder.native()};
    while (!pending.empty()) {
        std::string current = std::move(pending.back());
        pending.pop_back();
        if (current.empty() || current.back() != '/') current += '/';
        // Links are never followed or kept. The type of everything else comes from the
        // directory data itself, with no stat per entry; a folder that can't be read is left out.
        fs::forEachEntry(current, [&](std::string_view name, fs::EntryType type, fs::FileId id) {
            if (type == fs::EntryType::Link || type == fs::EntryType::Other) return;
            if (name.front() == '.' || outputFolderNames.count(name)) return;
            if (type == fs::EntryType::Folder) {
                if (subfolders == Subfolders::Include && !isPackageName(name)) pending.push_back(current + std::string(name));
                return;
            }
            listing.files.push_back(current + std::string(name));
            listing.ids.push_back(id);
        });
    }
    return listing;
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

// The regular files inside one folder, sorted by full path in the file manager's order, with
// their identities in the same order.
struct FolderFiles {
    std::vector<stdfs::path> paths;
    std::vector<fs::FileId> ids;
};

FolderFiles folderFiles(const stdfs::path& folder, Subfolders subfolders) {
    Listing listing = listFiles(folder, subfolders);
    // Every path starts with the folder's own, up to a separator, so the part after it orders
    // them alike.
    const std::vector<std::string> keys = sortKeys(listing.files, folder.native().size());
    std::vector<std::size_t> order(listing.files.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    FolderFiles kept;
    kept.paths.reserve(order.size());
    kept.ids.reserve(order.size());
    for (const std::size_t i : order) {
        kept.paths.emplace_back(std::move(listing.files[i]));
        kept.ids.push_back(listing.ids[i]);
    }
    return kept;
}

struct FileIdHash {
    std::size_t operator()(const fs::FileId& id) const noexcept {
        return std::hash<std::uint64_t>()(id.inode * 0x9e3779b97f4a7c15ULL ^ id.device);
    }
};

}  // namespace

bool FileCollector::isDirectory(const stdfs::path& path) {
    return fs::itemInfo(path).isFolder && !isPackageName(path.filename());
}

std::vector<stdfs::path> FileCollector::expand(const std::vector<stdfs::path>& items, Subfolders subfolders) {
    std::vector<stdfs::path> result;
    // Each file once, by what it is rather than by the path that led to it: a folder reached
    // again through a link beside it (a link back to "."), or a file given both directly and
    // through a linked folder, would otherwise be worked on twice (one picture, two pages).
    std::unordered_set<fs::FileId, FileIdHash> seen;
    for (const auto& item : items) {
        const fs::ItemInfo info = fs::itemInfo(item);
        if (!info.exists) continue;
        if (info.isFolder && !isPackageName(item.filename())) {
            FolderFiles files = folderFiles(item, subfolders);
            for (std::size_t i = 0; i < files.paths.size(); ++i)
                if (seen.insert(files.ids[i]).second) result.push_back(std::move(files.paths[i]));
            continue;
        }
        if (seen.insert(info.id).second) result.push_back(item);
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
        for (const auto& file : folderFiles(path, Subfolders::Include).paths) total += fileSize(file);
        return total;
    }
    // A package is measured as the item itself, as file managers show it.
    return info.size;
}

}  // namespace quarrix
