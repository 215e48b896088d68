#include "platform/fs/staging_folder.h"

#include "platform/fs/file_system.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarrix::fs {

namespace {

constexpr std::string_view folderPrefix = ".quarrix-staging-";
constexpr std::string_view writePrefix = ".quarrix-write-";
constexpr const char* lockName = ".quarrix-lock";
// A folder once swept is swept again only after this long: a job of thousands of files in one
// folder reads the folder once, not once a file.
constexpr std::chrono::hours sweepInterval{1};

// mkdtemp's and mkostemp's six characters.
bool isGeneratedName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
    for (const char c : name.substr(prefix.size()))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool isStale(const struct stat& info) {
    const auto modified = std::chrono::system_clock::from_time_t(info.st_mtime);
    return info.st_uid == ::geteuid() && std::chrono::system_clock::now() - modified > staleStagingAge;
}

// Removes `folder` when its lock file can be locked, that is when no live owner holds it; the
// lock is held until the folder is gone, so no owner can come back to it meanwhile.
void removeIfUnlocked(const std::filesystem::path& folder) noexcept {
    const int lock = ::open((folder / lockName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (lock < 0) return;  // no lock file of ours: not ours to judge
    struct stat info;
    if (::fstat(lock, &info) == 0 && S_ISREG(info.st_mode) && ::flock(lock, LOCK_EX | LOCK_NB) == 0)
        removeQuietly(folder);
    ::close(lock);
}

bool isDueForSweep(const std::filesystem::path& folder) {
    static std::mutex lock;
    static std::map<std::filesystem::path, std::chrono::steady_clock::time_point> lastSweeps;
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard guard(lock);
    const auto found = lastSweeps.find(folder);
    if (found != lastSweeps.end() && now - found->second < sweepInterval) return false;
    lastSweeps[folder] = now;
    return true;
}

}  // namespace

void sweepStaleStaging(const std::filesystem::path& folder) noexcept {
    try {
        DIR* listing = ::opendir(folder.c_str());
        if (!listing) return;
        std::vector<std::string> candidates;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (isGeneratedName(name, folderPrefix) || isGeneratedName(name, writePrefix)) candidates.emplace_back(name);
        }
        ::closedir(listing);
        for (const auto& name : candidates) {
            const std::filesystem::path path = folder / name;
            struct stat info;
            if (::lstat(path.c_str(), &info) != 0 || !isStale(info)) continue;
            if (S_ISDIR(info.st_mode) && isGeneratedName(name, folderPrefix)) removeIfUnlocked(path);
            else if (S_ISREG(info.st_mode) && isGeneratedName(name, writePrefix)) ::unlink(path.c_str());
        }
    } catch (...) {
        // Sweeping is a courtesy; a failure of it must never cost the output.
    }
}

StagingFolder::StagingFolder(const std::filesystem::path& parent) {
    if (isDueForSweep(standardized(parent))) sweepStaleStaging(parent);
    std::string pattern = (parent / (std::string(folderPrefix) + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) throw FileSystemError(errno, "couldn't create a staging folder in " + parent.string());
    m_path = std::filesystem::path(buffer.data());
    m_lock = ::open((m_path / lockName).c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX) != 0) {
        const int error = errno;
        remove();
        throw FileSystemError(error, "couldn't create a staging folder in " + parent.string());
    }
}

StagingFolder::~StagingFolder() { remove(); }

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, {})), m_lock(std::exchange(other.m_lock, -1)) {}

StagingFolder& StagingFolder::operator=(StagingFolder&& other) noexcept {
    if (this != &other) {
        remove();
        m_path = std::exchange(other.m_path, {});
        m_lock = std::exchange(other.m_lock, -1);
    }
    return *this;
}

void StagingFolder::remove() noexcept {
    // Removed while still locked, so no sweep can take it for a dead process's meanwhile.
    if (!m_path.empty()) removeQuietly(m_path);
    if (m_lock >= 0) ::close(m_lock);
    m_path.clear();
    m_lock = -1;
}

}  // namespace quarrix::fs
