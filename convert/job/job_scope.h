// What the files of one job may share: the job's input files, how many run at once, and things a
// tool makes once for the whole job (one helper run over many of its inputs, say). The job
// engine makes one per job and drops it once every file has finished, taking along whatever a
// tool left in it. It knows no tool: each keeps its own part under a key of its own.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quarrix {

class JobScope {
public:
    // `files` must outlive the scope.
    JobScope(const std::vector<std::filesystem::path>& files, int width) : m_files(files), m_width(width) {}
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

    const std::vector<std::filesystem::path>& files() const { return m_files; }
    // How many files run at once.
    int width() const { return m_width; }

    // The job's one part under `key`, made by `make()` (returning a std::shared_ptr<T>) the first
    // time any file asks. The part must be safe to use from several workers at once.
    template <class T, class Make>
    T& part(const std::string& key, Make make) {
        std::lock_guard guard(m_lock);
        std::shared_ptr<void>& slot = m_parts[key];
        if (!slot) slot = make();
        return *static_cast<T*>(slot.get());
    }

private:
    const std::vector<std::filesystem::path>& m_files;
    const int m_width;
    std::mutex m_lock;
    std::map<std::string, std::shared_ptr<void>> m_parts;
};

}  // namespace quarrix
