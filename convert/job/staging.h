// The one way outputs reach their final place: the writer fills a file (or folder) inside a
// private staging folder beside the destination, and only a write that reports success is moved
// to the destination, never over an existing item. When another program took the destination
// name meanwhile, the output moves to the next free name the job's planner gives instead, and
// the planner remembers it (OutputPlanner::finalPath). The staging folder is always removed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/fs/staging_folder.h"

namespace quarrix {

namespace Staging {

// The writer gets the path to fill (same name as the destination) and returns true when the
// output is complete, false when it was stopped or has nothing to keep. Its exceptions pass
// through unchanged. A taken destination with no planner bound to offer another name throws
// fs::FileSystemError (EEXIST). When no staging folder can be made: ToolError::notWritable
// naming the destination's folder, or MediaError::writeFailed when that folder is writable (a
// full volume, say).
bool write(const std::filesystem::path& destination,
           const std::function<bool(const std::filesystem::path& stagedFile)>& writer);

// A whole small output (a text file) written the same way: never over anything, at the next free
// name when the destination was taken, recorded for clean-up. Throws fs::FileSystemError.
void writeBytes(const std::filesystem::path& destination, std::string_view bytes);

// A private staging folder beside `destination`, removed with the object. Also listed for
// removeAllFolders, so an interrupted process leaves no hidden folders behind.
class Folder {
public:
    explicit Folder(const std::filesystem::path& destination);
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const std::filesystem::path& path() const { return m_folder->path(); }

private:
    std::optional<fs::StagingFolder> m_folder;
};

// Removes every staging folder that is open right now, in this process. For a process that is
// about to end before its jobs could finish (a second interrupt); safe from any thread.
void removeAllFolders() noexcept;

}  // namespace Staging

}  // namespace quarrix
