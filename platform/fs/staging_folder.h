// Private staging folders: hidden folders named ".quarrix-staging-XXXXXX", made beside an output
// (or in the temporary folder for a helper's work) and removed when their owner is done.
//
// A process killed outright (kill -9, a power cut) never removes its folders, so each folder holds
// a lock file that its owner keeps locked for as long as it lives. The first time a process makes
// a staging folder in some folder, it sweeps that folder of stale ones left by a dead process:
// only folders named as ours, owned by this user, untouched for over a day, holding our lock file
// and not locked by a live owner. Hidden ".quarrix-write-XXXXXX" files a killed whole-file write
// left behind go the same way once a day old.
#pragma once

#include <chrono>
#include <filesystem>

namespace quarrix::fs {

class StagingFolder {
public:
    // Makes a fresh folder (mode 0700) inside `parent`, on the same volume, after sweeping stale
    // ones there. Throws FileSystemError when it can't be made.
    explicit StagingFolder(const std::filesystem::path& parent);
    ~StagingFolder();
    StagingFolder(StagingFolder&& other) noexcept;
    StagingFolder& operator=(StagingFolder&& other) noexcept;
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    void remove() noexcept;
    std::filesystem::path m_path;
    int m_lock = -1;  // the lock file's descriptor, locked while this object lives
};

// How long a staging folder must lie untouched before a sweep may take it.
inline constexpr std::chrono::hours staleStagingAge{24};

// Removes the stale staging folders and write files in `folder` (see above). Never throws; what
// can't be removed stays. Called by StagingFolder; open for tests.
void sweepStaleStaging(const std::filesystem::path& folder) noexcept;

}  // namespace quarrix::fs
