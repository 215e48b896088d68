#include "convert/job/output_planner.h"

#include "catalog/tool_error.h"
#include "platform/fs/file_system.h"
#include "platform/text/text.h"

#include <cerrno>

namespace quarrix {

namespace {

struct OwnerBinding {
    OutputPlanner* planner = nullptr;
    std::optional<std::filesystem::path> owner;
};

// The binding is per thread: each worker runs one file's work synchronously on its own thread,
// so everything that file's engines reserve lands on that file.
thread_local OwnerBinding binding;

std::string folderName(const std::filesystem::path& folder) {
    const std::filesystem::path name = fs::standardized(folder).filename();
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

OutputPlanner::OutputPlanner(const ToolOptions& options)
    : m_outputLocation(options.outputLocation), m_customOutputPath(options.customOutputPath) {}

std::filesystem::path OutputPlanner::directory(const std::filesystem::path& sourceFolder) {
    std::filesystem::path target;
    switch (m_outputLocation) {
    case OutputLocation::NextToOriginal:
        target = sourceFolder;
        break;
    case OutputLocation::Subfolder:
        target = sourceFolder / std::string(subfolderName);
        break;
    case OutputLocation::Custom:
        target = m_customOutputPath ? std::filesystem::path(*m_customOutputPath) : sourceFolder;
        break;
    }
    target = fs::standardized(target);

    // One stat for the common case of a folder that is there; a dangling link counts as
    // missing here and is then refused by the creation below.
    const fs::ItemInfo existing = fs::itemInfo(target);
    if (!existing.exists) {
        try {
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
    return target;
}

std::filesystem::path OutputPlanner::reserve(const std::filesystem::path& folder, std::string_view name,
                                             std::string_view ext) {
    const std::string stem = text::cutToBytes(name, maximumNameBytes);
    const std::string suffix = ext.empty() ? std::string() : "." + std::string(ext);
    std::lock_guard guard(m_lock);
    for (long number = 1;; ++number) {
        std::string candidateName = stem;
        if (number > 1) candidateName += " " + std::to_string(number);
        candidateName += suffix;
        std::filesystem::path candidate = folder / candidateName;
        std::string key = reservationKey(candidate);
        if (m_reserved.count(key) || fs::entryExists(candidate)) continue;
        m_reserved.insert(std::move(key));
        record(candidate);
        return candidate;
    }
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
    try {
        if (!fs::createFolders(reserved)) throw fs::FileSystemError(EEXIST, "couldn't create " + reserved.string(), reserved);
    } catch (const fs::FileSystemError& error) {
        if (error.alreadyExists() || error.errorNumber() == ENOTDIR) {
            std::lock_guard guard(m_lock);
            m_takenByOthers.insert(reserved);
        }
        throw;
    }
    return reserved;
}

void OutputPlanner::record(const std::filesystem::path& output) {
    if (!binding.owner) return;
    m_reservedFor[*binding.owner].push_back(output);
}

void OutputPlanner::cleanUp(const std::filesystem::path& owner) {
    std::vector<std::filesystem::path> outputs;
    {
        std::lock_guard guard(m_lock);
        auto found = m_reservedFor.find(owner);
        if (found == m_reservedFor.end()) return;
        for (auto& output : found->second) {
            if (!m_takenByOthers.count(output)) outputs.push_back(std::move(output));
        }
        m_reservedFor.erase(found);
    }
    for (const auto& output : outputs) {
        if (fs::entryExists(output)) fs::removeQuietly(output);
    }
}

void OutputPlanner::removeEmptyFolders() {
    std::vector<std::filesystem::path> folders;
    {
        std::lock_guard guard(m_lock);
        folders = m_createdFolders;
    }
    for (const auto& folder : folders) fs::removeFolderIfEmpty(folder);
}

void OutputPlanner::noteTakenByOthers(const std::filesystem::path& path) {
    OutputPlanner* planner = binding.planner;
    if (!planner || path.empty()) return;
    std::lock_guard guard(planner->m_lock);
    planner->m_takenByOthers.insert(path);
}

std::vector<std::filesystem::path> OutputPlanner::reservations(const std::filesystem::path& owner) const {
    std::lock_guard guard(m_lock);
    auto found = m_reservedFor.find(owner);
    return found == m_reservedFor.end() ? std::vector<std::filesystem::path>() : found->second;
}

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
