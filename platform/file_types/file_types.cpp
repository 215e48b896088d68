#include "platform/file_types/file_types.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace quarrix::file_types {
namespace {

// The formats the tools read and write. These win over the glob files: shared-mime-info calls a
// .heic file "image/heif", for example, and a user's own database may map common extensions oddly.
constexpr std::pair<std::string_view, std::string_view> fixedTable[] = {
    {"jpg", "image/jpeg"},      {"jpeg", "image/jpeg"},      {"jpe", "image/jpeg"},
    {"png", "image/png"},       {"gif", "image/gif"},        {"bmp", "image/bmp"},
    {"tif", "image/tiff"},      {"tiff", "image/tiff"},      {"webp", "image/webp"},
    {"heic", "image/heic"},     {"heif", "image/heif"},      {"svg", "image/svg+xml"},
    {"pdf", "application/pdf"}, {"json", "application/json"},
    {"mp4", "video/mp4"},       {"m4v", "video/x-m4v"},      {"mov", "video/quicktime"},
    {"avi", "video/x-msvideo"}, {"mkv", "video/x-matroska"}, {"webm", "video/webm"},
    {"mp3", "audio/mpeg"},      {"m4a", "audio/mp4"},        {"aac", "audio/aac"},
    {"wav", "audio/wav"},       {"aif", "audio/aiff"},       {"aiff", "audio/aiff"},
    {"flac", "audio/flac"},
};

std::string lowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Folders that may hold a "mime/globs2", most important first (XDG base directory rules).
std::vector<std::string> mimeFolders() {
    std::vector<std::string> folders;
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome)
        folders.push_back(std::string(dataHome) + "/mime");
    else if (const char* home = std::getenv("HOME"); home && *home)
        folders.push_back(std::string(home) + "/.local/share/mime");
    std::string dataDirs = "/usr/local/share:/usr/share";
    if (const char* value = std::getenv("XDG_DATA_DIRS"); value && *value) dataDirs = value;
    std::size_t start = 0;
    while (start <= dataDirs.size()) {
        const auto end = std::min(dataDirs.find(':', start), dataDirs.size());
        if (end > start) folders.push_back(dataDirs.substr(start, end - start) + "/mime");
        start = end + 1;
    }
    return folders;
}

struct GlobEntry {
    int weight;
    std::string mimeType;
};

// Reads the plain "*.ext" globs of one globs2 file ("weight:type:glob[:flags]"). Case-sensitive
// globs are left out: callers ask with lower-cased extensions, as the catalog's rules want.
void readGlobs(const std::string& path, std::unordered_map<std::string, GlobEntry>& table) {
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        const auto first = line.find(':');
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        auto third = line.find(':', second + 1);
        const std::string glob = line.substr(second + 1, third == std::string::npos ? std::string::npos
                                                                                     : third - second - 1);
        if (third != std::string::npos && line.find("cs", third) != std::string::npos) continue;
        if (glob.size() < 3 || glob[0] != '*' || glob[1] != '.') continue;
        const std::string extension = glob.substr(2);
        if (extension.find_first_of("*?[") != std::string::npos) continue;
        int weight = 50;
        try {
            weight = std::stoi(line.substr(0, first));
        } catch (...) {
            continue;
        }
        const std::string key = lowerAscii(extension);
        // Higher weight wins; at equal weight the earlier line (and earlier folder) wins.
        auto found = table.find(key);
        if (found == table.end() || found->second.weight < weight)
            table[key] = GlobEntry{weight, line.substr(first + 1, second - first - 1)};
    }
}

const std::unordered_map<std::string, GlobEntry>& systemGlobs() {
    static const std::unordered_map<std::string, GlobEntry> table = [] {
        std::unordered_map<std::string, GlobEntry> result;
        for (const auto& folder : mimeFolders()) readGlobs(folder + "/globs2", result);
        return result;
    }();
    return table;
}

}  // namespace

std::optional<std::string> mimeTypeForExtension(std::string_view extension) {
    if (extension.empty()) return std::nullopt;
    const std::string key = lowerAscii(extension);
    for (const auto& [fixedExtension, mimeType] : fixedTable)
        if (fixedExtension == key) return std::string(mimeType);
    const auto& globs = systemGlobs();
    if (auto found = globs.find(key); found != globs.end()) return found->second.mimeType;
    return std::nullopt;
}

std::optional<std::string> mimeTypeForName(std::string_view fileName) {
    const auto slash = fileName.find_last_of('/');
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    const auto dot = fileName.find_last_of('.');
    // A leading dot names a hidden file, not an extension (".bashrc").
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return mimeTypeForExtension(fileName.substr(dot + 1));
}

}  // namespace quarrix::file_types
