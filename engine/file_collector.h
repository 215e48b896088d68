// Turns the files and folders a user handed over into the ordered list of files a job works on,
// and filters that list down to what one tool accepts. Folders are read in one pass of directory
// data only (no file is opened): hidden entries, document packages and output folders are
// skipped, a folder's files are listed in the file manager's order (numbers by value, case
// ignored) in the place the folder had, and a file met twice keeps its first place: twice by
// what it is (device and inode), whatever path led to it, so a link back into a folder, a
// folder given beside a link to it, or a second hard link adds nothing.
#pragma once

#include "catalog/tool.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace quarrix {

enum class Subfolders { Include, Skip };

namespace FileCollector {

// Never fails: what cannot be read is left out, and a path that does not exist gives nothing.
std::vector<std::filesystem::path> expand(const std::vector<std::filesystem::path>& items, Subfolders subfolders);

// The files whose kind (told from the name) the tool accepts, in the given order.
std::vector<std::filesystem::path> files(Tool tool, const std::vector<std::filesystem::path>& files);
// The same, filtering a list the caller hands over in place, without copying the paths it keeps.
std::vector<std::filesystem::path> files(Tool tool, std::vector<std::filesystem::path>&& files);

// True for an existing folder that is to be looked into (a document package such as an .rtfd or
// an application bundle is one item, not a folder).
bool isDirectory(const std::filesystem::path& path);

// The size of a file, or of the files a folder holds by the rules of expand (hidden entries,
// package contents and output folders left out). Never fails: unreadable items count as 0.
std::int64_t fileSize(const std::filesystem::path& path);

}  // namespace FileCollector

}  // namespace quarrix
