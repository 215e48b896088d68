// Where every output of one job goes. The planner picks the output folder for a source folder
// (beside the source, in a "Quarrix Output" subfolder, or in a chosen folder), creates it when
// needed, and hands out names that are free both on disk and among everything the same job has
// already reserved, even with several files in flight. It remembers which outputs each input
// file put into place, so the outputs of a file that did not finish can be deleted, and which
// folders it created, so those left empty can be removed when the job ends.
//
// The planner never writes output data; engines write into the paths it hands out, through
// staging. A name is only a promise: another program (or another copy of this one) may fill it
// before the output is moved there. So clean-up deletes an item only when it is the very item
// (device and inode) this job placed, and a move that finds its name taken moves to the next
// free name instead.
#pragma once

#include "catalog/tool_options.h"
#include "platform/fs/file_system.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

namespace quarrix {

class OutputPlanner {
public:
    // The name of the output subfolder, and every name file collection treats as an output
    // folder (the second is the folder name of an earlier version of the program).
    static constexpr std::string_view subfolderName = "Quarrix Output";
    static const std::set<std::string, std::less<>>& allSubfolderNames();

    // Names are cut to this many UTF-8 bytes (at a character boundary) before any number is
    // added, so outputs of long names still fit the file system's 255-byte limit.
    static constexpr std::size_t maximumNameBytes = 200;
    // A source's base name is cut to this many bytes before a tool adds its suffix
    // ("-compressed", " pages", "-1920x1080"…), so the suffix survives the cut above.
    static constexpr std::size_t maximumBaseNameBytes = 160;

    // Only outputLocation and customOutputPath are read.
    explicit OutputPlanner(const ToolOptions& options);
    ~OutputPlanner();
    OutputPlanner(const OutputPlanner&) = delete;
    OutputPlanner& operator=(const OutputPlanner&) = delete;

    // The output folder for sources in `sourceFolder`, created when missing. Throws
    // ToolError::notWritable naming the folder that stands in the way: the parent of a folder
    // that cannot be created, the output folder itself when it is read-only, or a file that
    // stands where the output folder should be. A folder found usable is not checked again in
    // the same job: a pass over thousands of files in one folder pays for one check.
    std::filesystem::path directory(const std::filesystem::path& sourceFolder);
    // The same check for the folder that holds `file`, without handing the folder back: a file
    // that ends in a skip still fails when its output folder is unusable. Reads the folder off
    // the path's text, so a folder already found usable costs one lookup.
    void checkDirectoryOf(const std::filesystem::path& file);

    // A unique file path in `folder`: "base.ext", else "base 2.ext", "base 3.ext", …
    // Never fails and creates nothing.
    std::filesystem::path reserveFile(const std::filesystem::path& folder, std::string_view base, std::string_view ext);
    // The same for a folder: "name", "name 2", …
    std::filesystem::path reserveFolder(const std::filesystem::path& folder, std::string_view name);
    // reserveFolder followed by creating it; throws fs::FileSystemError when it cannot be made.
    std::filesystem::path makeFolder(const std::filesystem::path& folder, std::string_view name);

    // Deletes every output this job placed for `owner` that is still the item it placed, then
    // forgets them. Whatever else stands under a reserved name is left alone. The names stay
    // reserved, so the job never hands them out again.
    void cleanUp(const std::filesystem::path& owner);
    // The file `owner` finished: its outputs are the user's now and no clean-up touches them.
    void keep(const std::filesystem::path& owner);
    // For a process that must end before its jobs could finish (a quit that waited long
    // enough): cleans up every file of every live planner that has not finished. Any thread.
    static void cleanUpAllUnfinished();

    // Deletes one output this job placed, for a tool that decides afterwards to keep nothing (a
    // "smaller" copy that came out larger); `reserved` is the name it was given.
    void discard(const std::filesystem::path& reserved);
    // Removes the output folders this planner created that are empty (hidden entries count).
    void removeEmptyFolders();

    // The name an output finally has: `reserved`, or the name it moved to because another
    // program had taken `reserved` first.
    std::filesystem::path finalPath(const std::filesystem::path& reserved) const;

    // Records what now stands at `placed`, just moved or written into place by this job, so
    // clean-up can tell it from anything put there later. Applies to the planner and the input
    // bound on this thread; without them nothing is recorded.
    static void notePlaced(const std::filesystem::path& placed);

    // For a move into place that found `taken` occupied: reserves the next free name of the same
    // stem and extension for the same input and returns it. An empty path when no planner is
    // bound on this thread or `taken` is no name it handed out.
    static std::filesystem::path nextNameAfter(const std::filesystem::path& taken);

    // Binds `owner` on the calling thread for the life of the scope: every reservation made
    // through `planner` meanwhile, however deep in the engines, is recorded for that input.
    // Reservations made with no owner bound (the PDF editor's saves) are never cleaned up.
    class OwnerScope {
    public:
        OwnerScope(OutputPlanner& planner, std::filesystem::path owner);
        ~OwnerScope();
        OwnerScope(const OwnerScope&) = delete;
        OwnerScope& operator=(const OwnerScope&) = delete;

    private:
        OutputPlanner* m_previousPlanner;
        std::optional<std::filesystem::path> m_previousOwner;
    };

    // The outputs recorded for `owner`, in reservation order (for tests and the editor).
    std::vector<std::filesystem::path> reservations(const std::filesystem::path& owner) const;

private:
    struct NameParts {
        std::filesystem::path folder;
        std::string stem;
        std::string suffix;
    };
    std::filesystem::path reserveLocked(const NameParts& parts);
    std::filesystem::path reserve(const std::filesystem::path& folder, std::string_view name, std::string_view ext);
    void recordPlacedLocked(const std::filesystem::path& placed);

    OutputLocation m_outputLocation;
    std::optional<std::string> m_customOutputPath;

    mutable std::mutex m_lock;
    std::set<std::string> m_reserved;
    std::map<std::filesystem::path, std::vector<std::filesystem::path>> m_reservedFor;
    std::map<std::filesystem::path, NameParts> m_nameParts;
    std::map<std::filesystem::path, std::filesystem::path> m_movedTo;   // reserved name → final name
    std::map<std::filesystem::path, std::filesystem::path> m_movedFrom; // final name → reserved name
    std::map<std::filesystem::path, fs::HeldItem> m_placed;
    std::map<std::filesystem::path, std::vector<std::filesystem::path>> m_placedFor;
    std::vector<std::filesystem::path> m_createdFolders;
    // Source folder (as given) → its output folder, once that was found usable.
    std::unordered_map<std::string, std::filesystem::path> m_usableFolders;
};

}  // namespace quarrix
