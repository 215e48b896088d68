#include "convert/job/staging.h"

#include "catalog/media_error.h"
#include "catalog/tool_error.h"
#include "convert/job/output_planner.h"
#include "platform/fs/file_system.h"

namespace quarrix {

namespace {

// Removes the staging folder however the write ends.
struct StagingFolder {
    std::filesystem::path path;
    ~StagingFolder() { fs::removeQuietly(path); }
};

}  // namespace

bool Staging::write(const std::filesystem::path& destination,
                    const std::function<bool(const std::filesystem::path&)>& writer) {
    const std::filesystem::path parent = destination.has_parent_path() ? destination.parent_path() : ".";
    std::filesystem::path folder;
    try {
        folder = fs::makeStagingFolder(parent);
    } catch (const fs::FileSystemError& error) {
        std::error_code ignored;
        if (std::filesystem::is_directory(parent, ignored) && fs::isWritableFolder(parent))
            throw MediaError::writeFailed("there’s no room for a temporary file: " + error.reason());
        throw ToolError::notWritable(std::filesystem::absolute(parent).filename().string());
    }
    StagingFolder staging{folder};
    const std::filesystem::path staged = folder / destination.filename();
    const bool isComplete = writer(staged);
    if (isComplete) {
        try {
            fs::moveNoReplace(staged, destination);
        } catch (const fs::FileSystemError& error) {
            // Another program filled the reserved name meanwhile: its file is not ours to clean up.
            if (error.alreadyExists()) OutputPlanner::noteTakenByOthers(destination);
            throw;
        }
    }
    return isComplete;
}

}  // namespace quarrix
