#include "convert/documents/markdown/word97_document.h"

#include "catalog/tool_error.h"
#include "platform/fs/file_system.h"
#include "platform/fs/staging_folder.h"
#include "platform/process/child_process.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace quarrix::MarkdownOps {

namespace {

// A long document converts in seconds once LibreOffice has started; a file that keeps it busy
// longer than this is taken as one it cannot read.
constexpr std::chrono::seconds conversionTimeLimit{120};

// One LibreOffice user profile per worker thread, made on first use and removed when the thread
// ends. LibreOffice refuses to share a profile between two running instances, and without a
// private one it would also touch the user's own settings.
class OfficeProfile {
public:
    ~OfficeProfile() { discard(); }

    // The profile as the URL LibreOffice takes in -env:UserInstallation.
    std::string url() {
        if (!m_folder) m_folder.emplace(fs::temporaryFolder());
        return "file://" + percentEncoded(m_folder->path().string());
    }

    // After a kill the profile may be half written: the next conversion starts a fresh one.
    void discard() noexcept { m_folder.reset(); }

private:
    static std::string percentEncoded(const std::string& path) {
        static constexpr char hexadecimal[] = "0123456789ABCDEF";
        std::string url;
        for (const unsigned char c : path) {
            const bool isPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                 c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
            if (isPlain) {
                url += static_cast<char>(c);
            } else {
                url += '%';
                url += hexadecimal[c >> 4];
                url += hexadecimal[c & 0xF];
            }
        }
        return url;
    }

    // One of our staging folders: locked while this thread lives, and swept by a later run when
    // a killed process left it behind.
    std::optional<fs::StagingFolder> m_folder;
};

OfficeProfile& workerProfile() {
    thread_local OfficeProfile profile;
    return profile;
}

// A document can point at pictures and files on other machines, and LibreOffice would fetch them
// while converting. Where the system lets an ordinary user make a namespace, LibreOffice runs in
// one with no network at all, and in a process namespace of its own whose first process dies
// with ours: the kernel then ends every LibreOffice helper with it, even when this process is
// killed outright. The check runs once per process.
std::vector<std::string> isolationPrefix() {
    static const std::vector<std::string> prefix = [] {
        const auto unshare = process::findProgram("unshare");
        const auto truth = process::findProgram("true");
        if (!unshare || !truth) return std::vector<std::string>{};
        const std::vector<std::string> user = {unshare->string(), "--user", "--map-root-user", "--net"};
        const std::vector<std::string> processes = {"--pid", "--fork", "--kill-child"};
        std::vector<std::string> full = user;
        full.insert(full.end(), processes.begin(), processes.end());
        for (std::vector<std::string> command : {full, user}) {
            command.push_back("--");
            std::vector<std::string> probe = command;
            probe.push_back(truth->string());
            process::RunOptions options;
            options.timeLimit = std::chrono::seconds(10);
            const auto result = process::run(probe, options);
            if (result.outcome == process::Outcome::Exited && result.exitStatus == 0) return command;
        }
        return std::vector<std::string>{};
    }();
    return prefix;
}

// Runs LibreOffice once over `sources`, writing their DOCX into `outputFolder` under their own
// names. Throws Word97Failure when LibreOffice is not installed.
process::RunResult runOffice(const std::vector<std::filesystem::path>& sources, const std::filesystem::path& outputFolder,
                             const JobControl* control, std::chrono::seconds timeLimit) {
    const auto office = process::findProgram("soffice");
    if (!office) throw Word97Failure("LibreOffice is not installed");
    OfficeProfile& profile = workerProfile();
    std::vector<std::string> arguments = isolationPrefix();
    // LibreOffice's own temporary files go into the private folder too: should this process be
    // killed outright, they are swept with it instead of lying in the temporary folder for good.
    if (const auto env = process::findProgram("env"))
        arguments.insert(arguments.end(), {env->string(), "TMPDIR=" + fs::standardized(outputFolder).string()});
    arguments.insert(arguments.end(), {
        office->string(), "-env:UserInstallation=" + profile.url(), "--headless", "--invisible", "--norestore",
        "--nologo", "--nodefault", "--nolockcheck", "--convert-to", "docx:MS Word 2007 XML", "--outdir",
        fs::standardized(outputFolder).string()});
    // Absolute paths: a relative name starting with "-" would be read as an option.
    for (const auto& source : sources) arguments.push_back(fs::standardized(source).string());
    process::RunOptions options;
    options.timeLimit = timeLimit;
    options.shouldStop = [control] { return isStopped(control); };
    const auto result = process::run(arguments, options);
    // After a kill the profile may be half written: the next run starts a fresh one.
    if (result.outcome == process::Outcome::KilledByStop || result.outcome == process::Outcome::TimedOut ||
        result.outcome == process::Outcome::Crashed)
        profile.discard();
    return result;
}

// The DOCX LibreOffice writes for `source`: LibreOffice names it after the source.
std::filesystem::path docxOf(const std::filesystem::path& source, const std::filesystem::path& outputFolder) {
    return outputFolder / (source.stem().string() + ".docx");
}

bool hasDocument(const std::filesystem::path& file) {
    const auto info = fs::itemInfo(file);
    return info.exists && !info.isFolder && info.size > 0;
}

// The first bytes of every Word 97 file: an OLE2 compound file.
bool isCompoundFile(const std::filesystem::path& file) {
    static constexpr std::string_view signature{"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8};
    std::ifstream stream(file, std::ios::binary);
    std::string head(signature.size(), '\0');
    stream.read(head.data(), static_cast<std::streamsize>(head.size()));
    return stream.gcount() == static_cast<std::streamsize>(signature.size()) && head == signature;
}

// The Word 97 files of one job and the LibreOffice runs that convert them (see readWord97InJob).
class Word97Runs {
public:
    explicit Word97Runs(const JobScope& scope) {
        for (const auto& file : scope.files()) {
            std::string extension = file.extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (extension != ".doc" || m_index.contains(file)) continue;
            m_index.emplace(file, m_documents.size());
            m_documents.push_back(Document{file});
        }
        // Starting LibreOffice costs as much as converting many short files, and two starting
        // at once slow each other down (16 short files: one run 2.6 s, two runs 4.3 s): a second
        // worker starts a run of its own only when the job has enough files for both.
        const std::size_t runs = (m_documents.size() + filesPerRun - 1) / filesPerRun;
        m_stride = std::clamp<std::size_t>(runs, 1, static_cast<std::size_t>(std::max(scope.width(), 1)));
    }

    bool read(const std::filesystem::path& document, const JobControl* control,
              const std::function<void(const std::filesystem::path&)>& read) {
        std::unique_lock lock(m_lock);
        const auto found = m_index.find(document);
        if (found == m_index.end()) return false;
        const std::size_t index = found->second;
        if (m_documents[index].state == State::Waiting) convert(index, control, lock);
        m_changed.wait(lock, [&] { return m_documents[index].state != State::Converting; });
        Document& entry = m_documents[index];
        switch (entry.state) {
            case State::Converted: {
                const std::filesystem::path docx = entry.docx;
                lock.unlock();
                struct Done {
                    Word97Runs& runs;
                    std::size_t index;
                    ~Done() {
                        std::lock_guard guard(runs.m_lock);
                        runs.finish(runs.m_documents[index]);
                    }
                } done{*this, index};
                read(docx);
                return true;
            }
            case State::Failed:
                finish(entry);
                throw Word97Failure("LibreOffice wrote no document");
            case State::Stopped:
                finish(entry);
                throw ToolError::stopped();
            default:
                finish(entry);
                return false;
        }
    }

private:
    enum class State { Waiting, Converting, Converted, Failed, Stopped, Alone };

    // One LibreOffice run's folder, removed once every file it converted has been read.
    struct Run {
        std::optional<fs::StagingFolder> folder;
        std::size_t unread = 0;
    };

    struct Document {
        std::filesystem::path file;
        State state = State::Waiting;
        std::shared_ptr<Run> run;
        std::filesystem::path docx;
    };

    // Converts the document at `index` with the waiting ones every stride-th from it, in one run.
    // Called and returning with the lock held; LibreOffice runs without it.
    void convert(std::size_t index, const JobControl* control, std::unique_lock<std::mutex>& lock) {
        std::vector<std::size_t> claimed;
        std::set<std::string> stems;
        // Workers reach the files in any order: the run takes waiting ones before `index` too.
        auto claim = [&](std::size_t next) {
            Document& entry = m_documents[next];
            // Two files of one name would be written to one DOCX: the second waits for a run
            // of its own.
            if (entry.state != State::Waiting || !stems.insert(entry.file.stem().string()).second) return;
            entry.state = State::Converting;
            claimed.push_back(next);
        };
        claim(index);
        for (std::size_t next = index % m_stride; next < m_documents.size(); next += m_stride)
            if (next != index) claim(next);
        lock.unlock();
        std::vector<State> outcomes(claimed.size(), State::Alone);
        auto run = std::make_shared<Run>();
        try {
            // Files named .doc that hold something else are read without LibreOffice.
            std::vector<std::size_t> converted;
            std::vector<std::filesystem::path> sources;
            for (const std::size_t next : claimed) {
                if (!isCompoundFile(m_documents[next].file)) continue;
                converted.push_back(next);
                sources.push_back(m_documents[next].file);
            }
            if (!sources.empty()) {
                run->folder.emplace(fs::temporaryFolder());
                const auto outputFolder = run->folder->path() / "docx";
                fs::createFolders(outputFolder);
                const auto result = runOffice(sources, outputFolder, control,
                                              conversionTimeLimit * static_cast<int>(sources.size()));
                for (std::size_t i = 0; i < converted.size(); ++i) {
                    const auto slot = std::find(claimed.begin(), claimed.end(), converted[i]) - claimed.begin();
                    if (result.outcome == process::Outcome::KilledByStop) {
                        outcomes[slot] = State::Stopped;
                    } else if (result.outcome == process::Outcome::Exited && result.exitStatus == 0) {
                        // LibreOffice skips a file it cannot read and goes on with the others.
                        outcomes[slot] = hasDocument(docxOf(sources[i], outputFolder)) ? State::Converted : State::Failed;
                    }
                    // Otherwise the file is converted alone, where a fault is its own.
                }
            }
        } catch (const std::exception&) {
            // Each file then meets the fault again converting alone, and reports it.
            std::fill(outcomes.begin(), outcomes.end(), State::Alone);
        }
        lock.lock();
        for (std::size_t i = 0; i < claimed.size(); ++i) {
            Document& entry = m_documents[claimed[i]];
            entry.state = outcomes[i];
            if (entry.state == State::Converted) {
                entry.docx = docxOf(entry.file, run->folder->path() / "docx");
                entry.run = run;
                ++run->unread;
            }
        }
        if (run->unread == 0) run->folder.reset();
        m_changed.notify_all();
    }

    void finish(Document& entry) {
        if (entry.run && --entry.run->unread == 0) entry.run->folder.reset();
        entry.run.reset();
    }

    static constexpr std::size_t filesPerRun = 16;
    std::size_t m_stride = 1;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Document> m_documents;
    std::map<std::filesystem::path, std::size_t> m_index;
};

}  // namespace

std::filesystem::path convertWord97ToDocx(const std::filesystem::path& document,
                                          const std::filesystem::path& outputFolder, const JobControl* control) {
    const auto result = runOffice({document}, outputFolder, control, conversionTimeLimit);
    switch (result.outcome) {
        case process::Outcome::Exited:
            break;
        case process::Outcome::KilledByStop:
            throw ToolError::stopped();
        case process::Outcome::TimedOut:
        case process::Outcome::Crashed:
            throw Word97Failure("LibreOffice did not finish");
        case process::Outcome::NotStarted:
            throw Word97Failure("LibreOffice could not be started");
    }
    // LibreOffice reports an unreadable file on its output, not in its exit status: what counts
    // is whether the DOCX is there.
    const auto converted = docxOf(document, outputFolder);
    if (result.exitStatus != 0 || !hasDocument(converted)) throw Word97Failure("LibreOffice wrote no document");
    return converted;
}

bool readWord97InJob(JobScope& scope, const std::filesystem::path& document, const JobControl* control,
                     const std::function<void(const std::filesystem::path& docx)>& read) {
    Word97Runs& runs = scope.part<Word97Runs>("word97-runs", [&] { return std::make_shared<Word97Runs>(scope); });
    return runs.read(document, control, read);
}

}  // namespace quarrix::MarkdownOps
