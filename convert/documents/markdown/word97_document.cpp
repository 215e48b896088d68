#include "convert/documents/markdown/word97_document.h"

#include "catalog/tool_error.h"
#include "platform/fs/file_system.h"
#include "platform/fs/staging_folder.h"
#include "platform/process/child_process.h"

#include <chrono>
#include <optional>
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
        if (!m_folder) m_folder.emplace(std::filesystem::temp_directory_path());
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

}  // namespace

std::filesystem::path convertWord97ToDocx(const std::filesystem::path& document,
                                          const std::filesystem::path& outputFolder, const JobControl* control) {
    const auto office = process::findProgram("soffice");
    if (!office) throw Word97Failure("LibreOffice is not installed");
    OfficeProfile& profile = workerProfile();
    // An absolute path: a relative name starting with "-" would be read as an option.
    const std::filesystem::path source = fs::standardized(document);
    std::vector<std::string> arguments = isolationPrefix();
    // LibreOffice's own temporary files go into the private folder too: should this process be
    // killed outright, they are swept with it instead of lying in the temporary folder for good.
    if (const auto env = process::findProgram("env"))
        arguments.insert(arguments.end(), {env->string(), "TMPDIR=" + fs::standardized(outputFolder).string()});
    arguments.insert(arguments.end(), {
        office->string(), "-env:UserInstallation=" + profile.url(), "--headless", "--invisible", "--norestore",
        "--nologo", "--nodefault", "--nolockcheck", "--convert-to", "docx:MS Word 2007 XML", "--outdir",
        fs::standardized(outputFolder).string(), source.string()});
    process::RunOptions options;
    options.timeLimit = conversionTimeLimit;
    options.shouldStop = [control] { return isStopped(control); };
    const auto result = process::run(arguments, options);
    switch (result.outcome) {
        case process::Outcome::Exited:
            break;
        case process::Outcome::KilledByStop:
            profile.discard();
            throw ToolError::stopped();
        case process::Outcome::TimedOut:
        case process::Outcome::Crashed:
            profile.discard();
            throw Word97Failure("LibreOffice did not finish");
        case process::Outcome::NotStarted:
            throw Word97Failure("LibreOffice could not be started");
    }
    // LibreOffice reports an unreadable file on its output, not in its exit status: what counts
    // is whether the DOCX is there.
    const auto converted = outputFolder / (source.stem().string() + ".docx");
    const auto info = fs::itemInfo(converted);
    if (result.exitStatus != 0 || !info.exists || info.isFolder || info.size == 0)
        throw Word97Failure("LibreOffice wrote no document");
    return converted;
}

}  // namespace quarrix::MarkdownOps
