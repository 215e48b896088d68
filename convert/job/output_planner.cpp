/*
 * Chooses where a job's results go, hands out names that clash neither with the disk nor with each
 * other, and remembers what was placed so that an unfinished file's results can be removed. A
 * worker opens an OwnerScope, gets a folder from directory, reserves names in it and reports
 * finished items through notePlaced; afterwards keep forgets the items or cleanUp deletes them.
 * The static methods find their planner through the thread's binding, so they must run on the
 * thread that opened the scope. The maps are shared between workers under m_lock.
 */
#include "convert/job/output_planner.h"

#include "catalog/tool_error.h"
#include "platform/fs/file_system.h"
#include "platform/text/text.h"

#include <cerrno>

namespace quarrix {

namespace {

// Outside an OwnerScope both members are empty: notePlaced then does nothing, and reservations are
// made without being listed for an owner.
struct OwnerBinding {
    OutputPlanner* planner = nullptr;
    std::optional<std::filesystem::path> owner;
};

// The binding is per thread: each worker runs one file's work synchronously on its own thread,
// so everything that file's engines reserve lands on that file.
thread_local OwnerBinding binding;

std::string folderName(const std::filesystem::path& folder) {
    const std::filesystem::path name = fs::standardized(folder).filename();
    // A root such as "/" has no last component, so its whole text is used.
    return name.empty() ? folder.string() : name.string();
}

// Two names that differ only in letter case or in how an accent is composed name one file on
// many volumes, so the job treats them as one name.
std::string reservationKey(const std::filesystem::path& path) {
    return text::foldCase(text::nfc(path.string()));
}

}  // namespace

const std::set<std::string, std::less<>>& OutputPlanner::allSubfolderNames() {
    static const std::set<std::string, std::less<>> names{std::string(subfolderName), "Tessary Output"};
    return names;
}

namespace {

// Every planner alive in the process, for a clean-up on the way out.
std::mutex livePlannersLock;
// Made on first use, so the set exists by the time the first planner registers. Callers hold
// livePlannersLock while they use it.
std::set<OutputPlanner*>& livePlanners() {
    static std::set<OutputPlanner*> planners;
    return planners;
}

}  // namespace

OutputPlanner::OutputPlanner(const ToolOptions& options)
    : m_outputLocation(options.outputLocation), m_customOutputPath(options.customOutputPath) {
    std::lock_guard guard(livePlannersLock);
    livePlanners().insert(this);
}

// cleanUpAllUnfinished holds the same lock for its whole walk, so a planner can't be destroyed
// while its files are being removed.
OutputPlanner::~OutputPlanner() {
    std::lock_guard guard(livePlannersLock);
    livePlanners().erase(this);
}

// Once the records are gone, a later cleanUp for this owner finds nothing to delete. The list of
// reservations stays readable.
void OutputPlanner::keep(const std::filesystem::path& owner) {
    std::lock_guard guard(m_lock);
    auto found = m_placedFor.find(owner);
    if (found == m_placedFor.end()) return;
    for (const auto& path : found->second) m_placed.erase(path);
    m_placedFor.erase(found);
}

void OutputPlanner::cleanUpAllUnfinished() {
    std::lock_guard guard(livePlannersLock);
    for (OutputPlanner* planner : livePlanners()) {
        // The owners are copied first because cleanUp takes the planner's lock itself and erases
        // from the map being read here. The order is livePlannersLock, then m_lock; taking them
        // the other way round elsewhere could deadlock.
        std::vector<std::filesystem::path> owners;
        {
            std::lock_guard plannerGuard(planner->m_lock);
            for (const auto& [owner, placed] : planner->m_placedFor) owners.push_back(owner);
        }
        for (const auto& owner : owners) planner->cleanUp(owner);
    }
}

// Gives the checked output folder for a source folder, creating it if needed. The lock is released
// during the file system work, so two workers may check the same folder at once; emplace then
// keeps the first entry. Failures throw before anything is cached, so the next call checks again.
std::filesystem::path OutputPlanner::directory(const std::filesystem::path& sourceFolder) {
    {
        std::lock_guard guard(m_lock);
        if (const auto found = m_usableFolders.find(sourceFolder.native()); found != m_usableFolders.end())
            return found->second;
    }
    std::filesystem::path target;
    switch (m_outputLocation) {
    case OutputLocation::NextToOriginal:
        target = sourceFolder;
        break;
    case OutputLocation::Subfolder:
        target = sourceFolder / std::string(subfolderName);
        break;
    case OutputLocation::Custom:
        // Custom without a path falls back to the source folder.
        target = m_customOutputPath ? std::filesystem::path(*m_customOutputPath) : sourceFolder;
        break;
    }
    target = fs::standardized(target);

    // One stat for the common case of a folder that is there; a dangling link counts as
    // missing here and is then refused by the creation below.
    const fs::ItemInfo existing = fs::itemInfo(target);
    if (!existing.exists) {
        try {
            // Only folders for which createFolders returns true are listed, and removeEmptyFolders
            // considers no others.
            if (fs::createFolders(target)) {
                std::lock_guard guard(m_lock);
                m_createdFolders.push_back(target);
            }
        } catch (const fs::FileSystemError& error) {
            // A file standing where a folder is needed is named itself; otherwise the folder
            // that refused the new entry.
            if (error.errorNumber() == ENOTDIR && !error.path().empty())
                throw ToolError::notWritable(folderName(error.path()));
            throw ToolError::notWritable(folderName(target.parent_path()));
        }
    } else if (!existing.isFolder) {
        throw ToolError::notWritable(folderName(target));
    }
    if (!fs::isWritableFolder(target)) throw ToolError::notWritable(folderName(target));
    std::lock_guard guard(m_lock);
    m_usableFolders.emplace(sourceFolder.native(), target);
    return target;
}

// Runs the checks of directory for the folder holding `file`. The parent is cut out as plain text,
// so a folder already in the cache costs one string lookup and no path parsing.
void OutputPlanner::checkDirectoryOf(const std::filesystem::path& file) {
    const std::string& text = file.native();
    const std::size_t slash = text.rfind('/');
    // A trailing separator: leave the spelling of the parent to the library.
    if (slash != std::string::npos && slash + 1 == text.size()) {
        directory(file.parent_path());
        return;
    }
    // "name" → ".", "/name" → "/", "a/b" → "a", as parent_path() gives them.
    std::string folder = slash == std::string::npos ? std::string(".")
                         : slash == 0               ? std::string("/")
                                                    : text.substr(0, slash);
    {
        std::lock_guard guard(m_lock);
        if (m_usableFolders.count(folder)) return;
    }
    directory(std::filesystem::path(std::move(folder)));
}

// The caller must hold m_lock, so that testing a name and claiming it are one step for the other
// workers. Numbering starts at 2: "a.pdf", "a 2.pdf", "a 3.pdf".
std::filesystem::path OutputPlanner::reserveLocked(const NameParts& parts) {
    for (long number = 1;; ++number) {
        std::string candidateName = parts.stem;
        if (number > 1) candidateName += " " + std::to_string(number);
        candidateName += parts.suffix;
        std::filesystem::path candidate = parts.folder / candidateName;
        std::string key = reservationKey(candidate);
        // m_reserved covers names handed out but not yet written; the disk check covers files that
        // were there before.
        if (m_reserved.count(key) || fs::entryExists(candidate)) continue;
        m_reserved.insert(std::move(key));
        // Kept so that nextNameAfter can build further candidates from the same stem and suffix.
        m_nameParts.emplace(candidate, parts);
        if (binding.owner) m_reservedFor[*binding.owner].push_back(candidate);
        return candidate;
    }
}

std::filesystem::path OutputPlanner::reserve(const std::filesystem::path& folder, std::string_view name,
                                             std::string_view ext) {
    // The limit applies to the stem alone; the number and the extension are added after the cut
    // and so are never cut off themselves.
    NameParts parts{folder, text::cutToBytes(name, maximumNameBytes),
                    ext.empty() ? std::string() : "." + std::string(ext)};
    std::lock_guard guard(m_lock);
    return reserveLocked(parts);
}

std::filesystem::path OutputPlanner::reserveFile(const std::filesystem::path& folder, std::string_view base,
                                                 std::string_view ext) {
    return reserve(folder, base, ext);
}

std::filesystem::path OutputPlanner::reserveFolder(const std::filesystem::path& folder, std::string_view name) {
    return reserve(folder, name, {});
}

std::filesystem::path OutputPlanner::makeFolder(const std::filesystem::path& folder, std::string_view name) {
    std::filesystem::path reserved = reserveFolder(folder, name);
    // A false return counts as a failure, so a folder this call didn't make is never recorded as
    // placed and later removed.
    if (!fs::createFolders(reserved)) throw fs::FileSystemError(EEXIST, "couldn't create " + reserved.string(), reserved);
    std::lock_guard guard(m_lock);
    recordPlacedLocked(reserved);
    return reserved;
}

// The caller must hold m_lock. The held item is what removeIfSame later compares with the path,
// and a path that can't be held is not recorded, so cleanUp leaves it alone.
void OutputPlanner::recordPlacedLocked(const std::filesystem::path& placed) {
    if (!binding.owner) return;
    std::optional<fs::HeldItem> item = fs::HeldItem::hold(placed);
    if (!item) return;
    m_placed.insert_or_assign(placed, std::move(*item));
    m_placedFor[*binding.owner].push_back(placed);
}

void OutputPlanner::notePlaced(const std::filesystem::path& placed) {
    OutputPlanner* planner = binding.planner;
    if (!planner || placed.empty()) return;
    std::lock_guard guard(planner->m_lock);
    planner->recordPlacedLocked(placed);
}

// Reserves the next free name when `taken` turns out to be in use. If "a.pdf" moves to "a 2.pdf"
// and then to "a 3.pdf", m_movedFrom leads both back to "a.pdf", and m_movedTo for "a.pdf" ends at
// "a 3.pdf", so finalPath needs a single lookup. An empty path means there is no binding or the
// name was not reserved here.
std::filesystem::path OutputPlanner::nextNameAfter(const std::filesystem::path& taken) {
    OutputPlanner* planner = binding.planner;
    if (!planner) return {};
    std::lock_guard guard(planner->m_lock);
    const auto parts = planner->m_nameParts.find(taken);
    if (parts == planner->m_nameParts.end()) return {};
    const NameParts copy = parts->second;
    std::filesystem::path next = planner->reserveLocked(copy);
    const auto earlier = planner->m_movedFrom.find(taken);
    const std::filesystem::path reserved = earlier == planner->m_movedFrom.end() ? taken : earlier->second;
    planner->m_movedTo[reserved] = next;
    planner->m_movedFrom[next] = reserved;
    return next;
}

std::filesystem::path OutputPlanner::finalPath(const std::filesystem::path& reserved) const {
    std::lock_guard guard(m_lock);
    const auto moved = m_movedTo.find(reserved);
    return moved == m_movedTo.end() ? reserved : moved->second;
}

// Takes the owner's records out under the lock, then deletes without it, so other workers aren't
// held up by the disk. The names stay in m_reserved and are not handed out again.
void OutputPlanner::cleanUp(const std::filesystem::path& owner) {
    std::vector<std::pair<std::filesystem::path, fs::HeldItem>> placed;
    {
        std::lock_guard guard(m_lock);
        m_reservedFor.erase(owner);
        auto found = m_placedFor.find(owner);
        if (found == m_placedFor.end()) return;
        for (const auto& path : found->second) {
            auto item = m_placed.find(path);
            // Happens when discard has already taken the item, or when the same path was noted
            // twice.
            if (item == m_placed.end()) continue;
            placed.emplace_back(path, std::move(item->second));
            m_placed.erase(item);
        }
        m_placedFor.erase(found);
    }
    // Newest first: the files this job put into a folder it made go before the folder.
    for (auto item = placed.rbegin(); item != placed.rend(); ++item) fs::removeIfSame(item->first, item->second);
}

void OutputPlanner::discard(const std::filesystem::path& reserved) {
    // Callers pass the name they first reserved. finalPath takes m_lock itself, so it must run
    // before the lock below.
    const std::filesystem::path path = finalPath(reserved);
    std::optional<fs::HeldItem> held;
    {
        std::lock_guard guard(m_lock);
        auto item = m_placed.find(path);
        if (item == m_placed.end()) return;
        held.emplace(std::move(item->second));
        m_placed.erase(item);
    }
    fs::removeIfSame(path, *held);
}

// Works on a copy, so the lock is free while the disk is touched. Folders that still hold
// something stay.
void OutputPlanner::removeEmptyFolders() {
    std::vector<std::filesystem::path> folders;
    {
        std::lock_guard guard(m_lock);
        folders = m_createdFolders;
    }
    for (const auto& folder : folders) fs::removeFolderIfEmpty(folder);
}

std::vector<std::filesystem::path> OutputPlanner::reservations(const std::filesystem::path& owner) const {
    std::lock_guard guard(m_lock);
    auto found = m_reservedFor.find(owner);
    return found == m_reservedFor.end() ? std::vector<std::filesystem::path>() : found->second;
}

// Saves the thread's earlier binding so that scopes can nest. They must end on the same thread,
// innermost first, or the wrong owner is restored.
OutputPlanner::OwnerScope::OwnerScope(OutputPlanner& planner, std::filesystem::path owner)
    : m_previousPlanner(binding.planner), m_previousOwner(std::move(binding.owner)) {
    binding.planner = &planner;
    binding.owner = std::move(owner);
}

OutputPlanner::OwnerScope::~OwnerScope() {
    binding.planner = m_previousPlanner;
    binding.owner = std::move(m_previousOwner);
}

}  // namespace quarrix
