// The one way single-file outputs reach their final place: the writer fills a file (or folder)
// inside a private staging folder beside the destination, and only a write that reports success
// is moved to the destination, never over an existing item. The staging folder is always removed.
#pragma once

#include <filesystem>
#include <functional>

namespace quarrix {

namespace Staging {

// The writer gets the path to fill (same name as the destination) and returns true when the
// output is complete, false when it was stopped or has nothing to keep. Its exceptions pass
// through unchanged. A taken destination at move time throws fs::FileSystemError (EEXIST).
// When no staging folder can be made: ToolError::notWritable naming the destination's folder,
// or MediaError::writeFailed when that folder is writable (a full volume, say).
bool write(const std::filesystem::path& destination,
           const std::function<bool(const std::filesystem::path& stagedFile)>& writer);

}  // namespace Staging

}  // namespace quarrix
