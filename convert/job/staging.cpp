/*
 * Fills a hidden folder beside the destination first, then renames the result into place, so a
 * half-written output does not appear under its final name. Both write functions build a Folder,
 * let the data land in it and hand the staged path to moveIntoPlace, which turns to OutputPlanner
 * for another name when the first is taken. A process-wide set, guarded by one mutex, lists the
 * open folders so removeAllFolders can reach them from another thread.
 */
#include "convert/job/staging.h"

#include "catalog/media_error.h"
#include "catalog/tool_error.h"
#include "convert/job/output_planner.h"
#include "platform/fs/file_system.h"

#include <mutex>
#include <set>

namespace quarrix {

namespace {

// Enough for several copies of the program racing for one folder; a name still taken after
// this many tries means something is filling names as fast as we pick them.
constexpr int maximumMoveAttempts = 100;

std::mutex openFoldersLock;
// Callers hold openFoldersLock while they use the returned set.
std::set<std::filesystem::path>& openFolders() {
    static std::set<std::filesystem::path> folders;
    return folders;
}

std::filesystem::path parentOf(const std::filesystem::path& destination) {
    // A bare name such as "a.txt" has an empty parent, which stands for the current folder.
    return destination.has_parent_path() ? destination.parent_path() : std::filesystem::path(".");
}

// Moves `from` to `destination`, or to the next free name when another program took it first,
// and records what was placed.
void moveIntoPlace(const std::filesystem::path& from, std::filesystem::path destination) {
    for (int attempt = 1;; ++attempt) {
        try {
            fs::moveNoReplace(from, destination);
            OutputPlanner::notePlaced(destination);
            return;
        } catch (const fs::FileSystemError& error) {
            // Only a taken name is worth another try; other errors, and the hundredth collision,
            // leave with the original exception.
            if (!error.alreadyExists() || attempt == maximumMoveAttempts) throw;
            std::filesystem::path next = OutputPlanner::nextNameAfter(destination);
            if (next.empty()) throw;
            destination = std::move(next);
        }
    }
}

}  // namespace

Staging::Folder::Folder(const std::filesystem::path& destination) {
    const std::filesystem::path parent = parentOf(destination);
    try {
        m_folder.emplace(parent);
    } catch (const fs::FileSystemError& error) {
        std::error_code ignored;
        if (std::filesystem::is_directory(parent, ignored) && fs::isWritableFolder(parent))
            throw MediaError::writeFailed("there’s no room for a temporary file: " + error.reason());
        throw ToolError::notWritable(std::filesystem::absolute(parent).filename().string());
    }
    std::lock_guard guard(openFoldersLock);
    openFolders().insert(m_folder->path());
}

Staging::Folder::~Folder() {
    // This body runs before m_folder is destroyed, so the path is still readable here and leaves
    // the list before the folder object goes.
    std::lock_guard guard(openFoldersLock);
    openFolders().erase(m_folder->path());
}

void Staging::removeAllFolders() noexcept {
    std::lock_guard guard(openFoldersLock);
    // Entries stay listed, because each Folder erases its own.
    for (const auto& folder : openFolders()) fs::removeQuietly(folder);
}

bool Staging::write(const std::filesystem::path& destination,
                    const std::function<bool(const std::filesystem::path&)>& writer) {
    const Folder staging(destination);
    const std::filesystem::path staged = staging.path() / destination.filename();
    const bool isComplete = writer(staged);
    // A false result or an exception skips the move, and the partial output goes with the staging
    // folder.
    if (isComplete) moveIntoPlace(staged, destination);
    return isComplete;
}

void Staging::writeBytes(const std::filesystem::path& destination, std::string_view bytes) {
    const Folder staging(destination);
    const std::filesystem::path staged = staging.path() / destination.filename();
    fs::writeFileNoReplace(staged, bytes);
    moveIntoPlace(staged, destination);
}

}  // namespace quarrix
