#include "engine/processor.h"

#include "catalog/tool_error.h"
#include "engine/tool_branches.h"
#include "engine/tool_modules.h"
#include "platform/fs/file_system.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace quarrix {

namespace {

constexpr const char* stoppedMessage = "Stopped";
constexpr double reportStep = 0.005;

// The run's overall progress: finished files count whole, running files by their own fraction.
// Reports are thinned to rises of half a percent, plus one per finished file. The callback runs
// outside the progress lock but under a second one taken before the first is let go, so reports
// reach the front end in the order they were made ("2/3" never after "3/3") while a worker
// still never waits for another worker's arithmetic.
class PartialProgress {
public:
    PartialProgress(int total, const Processor::ProgressReport& report) : m_total(total), m_report(report) {}

    void fileReported(std::size_t index, double fraction) {
        if (std::isnan(fraction)) fraction = 0;
        fraction = std::clamp(fraction, 0.0, 1.0);
        std::unique_lock guard(m_lock);
        m_fractions[index] = fraction;
        const double current = this->current();
        // The small allowance keeps a rise of exactly half a percent from being lost to
        // rounding (0.255 − 0.25 is not exactly 0.005 in binary).
        if (current - m_reported < reportStep - 1e-12) return;
        m_reported = current;
        send(guard, m_done, current);
    }

    void fileFinished(std::size_t index) {
        std::unique_lock guard(m_lock);
        m_fractions.erase(index);
        const int done = ++m_done;
        const double current = this->current();
        m_reported = current;
        send(guard, done, current);
    }

private:
    void send(std::unique_lock<std::mutex>& guard, int done, double current) {
        std::lock_guard order(m_reportOrder);
        guard.unlock();
        if (m_report) m_report(done, m_total, current);
    }

    double current() const {
        double sum = m_done;
        for (const auto& [index, fraction] : m_fractions) sum += fraction;
        return std::min(sum / std::max(m_total, 1), 1.0);
    }

    std::mutex m_lock;
    std::mutex m_reportOrder;
    const int m_total;
    std::map<std::size_t, double> m_fractions;
    int m_done = 0;
    double m_reported = 0;
    const Processor::ProgressReport& m_report;
};

// Counts the progress ticks of the combined path.
class Counter {
public:
    int increment() {
        std::lock_guard guard(m_lock);
        return ++m_value;
    }

private:
    int m_value = 0;
    std::mutex m_lock;
};

bool isCombining(Tool tool, const ToolOptions& options) {
    return tool == Tool::MergePDFs || (tool == Tool::ImagesToPDF && !options.pdfOnePerImage);
}

// The single root when it is a folder: it names the combined output and stands as its source.
std::optional<std::filesystem::path> singleRootFolder(const std::vector<std::filesystem::path>& roots) {
    if (roots.size() == 1 && FileCollector::isDirectory(roots.front())) return fs::standardized(roots.front());
    return std::nullopt;
}

ItemResult combine(Tool tool, const std::vector<std::filesystem::path>& files,
                   const std::vector<std::filesystem::path>& roots, const ToolOptions& options, OutputPlanner& planner,
                   const JobControl* control, const std::function<bool()>& tick) {
    const std::optional<std::filesystem::path> folder = singleRootFolder(roots);
    const std::filesystem::path source = folder ? *folder : files.front();
    std::int64_t bytesIn = 0;
    for (const auto& file : files) bytesIn += FileCollector::fileSize(file);
    try {
        const std::filesystem::path named = folder ? *folder : files.front();
        const std::filesystem::path outputFolder =
            planner.directory(named.has_parent_path() ? named.parent_path() : std::filesystem::path("."));
        std::string base;
        if (folder) base = folder->filename().string();
        else if (files.size() == 1) base = files.front().stem().string();
        else base = tool == Tool::MergePDFs ? "Merged" : "Images";
        const std::filesystem::path output = planner.reserveFile(outputFolder, base, "pdf");
        CombinedOutput combined =
            combinedOutputWriter(tool)(CombinedOutputJob{tool, files, output, options, control, tick, planner});
        const std::filesystem::path written = planner.finalPath(output);
        const std::int64_t bytesOut = FileCollector::fileSize(written);
        ItemResult result(source, {written}, ItemResult::Status::Done, std::move(combined.message), bytesIn, bytesOut);
        result.hasSkippedInputs = combined.hasSkippedInputs;
        return result;
    } catch (const ToolError& error) {
        if (error.kind() == ToolError::Kind::Stopped) return ItemResult::skipped(source, "Stopped partway");
        return ItemResult::failed(source, error);
    } catch (const std::exception& error) {
        return ItemResult::failed(source, error);
    }
}

}  // namespace

int Processor::width(Tool tool, unsigned cores) {
    switch (tool) {
    case Tool::CompressVideo:
    case Tool::VideoToMP4:
    case Tool::AudioToVideo:
        return 2;
    case Tool::RemoveBackground:
    case Tool::ExtractText:
    case Tool::OcrPDF:
    case Tool::Vectorize:
    case Tool::VideoToGIF:
    case Tool::GifToVideo:
    case Tool::PdfToImages:
        return cores < 3 ? 1 : static_cast<int>(std::min(cores / 3, 3u));
    default:
        return cores <= 4 ? 2 : static_cast<int>(cores - 2);
    }
}

namespace {

// The share of the cores the file on this worker thread may use, set by runEach for the file's
// duration; 0 outside a job.
thread_local int fileThreadShare = 0;

// Counted once: glibc reads the count from /sys on every call, and every file asks.
int machineCores() {
    static const int cores = static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
    return cores;
}

}  // namespace

int Processor::width(Tool tool) { return width(tool, static_cast<unsigned>(machineCores())); }

int Processor::threadsPerFile(Tool tool) {
    if (fileThreadShare > 0) return fileThreadShare;
    return std::max(1, machineCores() / std::max(width(tool), 1));
}

std::vector<ItemResult> Processor::runEach(const std::vector<std::filesystem::path>& files, int width,
                                           OutputPlanner& planner, JobControl& control,
                                           const ProgressReport& progress, const FileWork& work) {
    const std::size_t count = files.size();
    if (count == 0) return {};
    std::vector<std::optional<ItemResult>> slots(count);
    PartialProgress partial(static_cast<int>(count), progress);

    // Files start lazily, one per free place, so a job of thousands of files holds only `width`
    // in flight, and a stopped job starts nothing more.
    std::mutex nextLock;
    std::size_t next = 0;
    auto takeNext = [&]() -> std::optional<std::size_t> {
        std::lock_guard guard(nextLock);
        if (next >= count || control.isCancelled()) return std::nullopt;
        return next++;
    };

    std::atomic<std::size_t> finished{0};
    const int placeCount = std::max(width, 1);
    auto runOne = [&](std::size_t index) {
        const std::filesystem::path& file = files[index];
        // The cores are shared among the files that can still be in flight: a lone file, or the
        // last files of a draining batch, get the cores the others no longer need.
        const std::size_t unfinished = count - finished.load();
        const int sharing = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(placeCount), unfinished));
        fileThreadShare = std::max(1, machineCores() / std::max(sharing, 1));
        struct ShareReset {
            ~ShareReset() { fileThreadShare = 0; }
        } shareReset;
        control.waitWhilePausedBlocking();
        if (control.isCancelled()) return ItemResult::skipped(file, stoppedMessage);
        const ProgressCallback fileProgress = [&partial, index](double fraction) {
            partial.fileReported(index, fraction);
        };
        std::optional<ItemResult> result;
        {
            OutputPlanner::OwnerScope owner(planner, file);
            try {
                result.emplace(work(file, planner, &control, fileProgress));
            } catch (const std::exception& error) {
                result.emplace(ItemResult::failed(file, error));
            }
        }
        if (result->status == ItemResult::Status::Done) planner.keep(file);
        else planner.cleanUp(file);
        return std::move(*result);
    };

    auto worker = [&] {
        while (const std::optional<std::size_t> index = takeNext()) {
            ItemResult result = runOne(*index);
            slots[*index].emplace(std::move(result));  // each slot has one writer
            ++finished;
            partial.fileFinished(*index);
        }
    };

    const std::size_t threadCount = std::min<std::size_t>(std::max(width, 1), count);
    std::vector<std::thread> workers;
    workers.reserve(threadCount - 1);
    for (std::size_t i = 1; i < threadCount; ++i) workers.emplace_back(worker);
    worker();
    for (auto& thread : workers) thread.join();

    planner.removeEmptyFolders();

    std::vector<ItemResult> results;
    results.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (slots[i]) results.push_back(std::move(*slots[i]));
        else results.push_back(ItemResult::skipped(files[i], stoppedMessage));
    }
    return results;
}

std::vector<ItemResult> Processor::run(Tool tool, const std::vector<std::filesystem::path>& files,
                                       const std::vector<std::filesystem::path>& roots, const ToolOptions& options,
                                       JobControl* control, const ProgressReport& progress) {
    OutputPlanner planner(options);
    if (files.empty()) return {};
    JobControl ownControl;
    JobControl& jobControl = control ? *control : ownControl;

    if (isCombining(tool, options)) {
        const std::filesystem::path owner = singleRootFolder(roots).value_or(files.front());
        Counter counter;
        const int total = static_cast<int>(files.size());
        auto tick = [&]() {
            const int ticks = counter.increment();
            if (progress) progress(ticks, total, std::min(static_cast<double>(ticks) / total, 1.0));
            jobControl.waitWhilePausedBlocking();
            return !jobControl.isCancelled();
        };
        std::optional<ItemResult> result;
        {
            OutputPlanner::OwnerScope scope(planner, owner);
            result.emplace(combine(tool, files, roots, options, planner, &jobControl, tick));
        }
        if (result->status == ItemResult::Status::Done) planner.keep(owner);
        else planner.cleanUp(owner);
        planner.removeEmptyFolders();
        return {std::move(*result)};
    }

    // A job its options leave nothing to do in runs on this thread alone: each file is only a
    // folder check and a result, far cheaper than handing it to a worker.
    const int jobWidth = skipForOptions(tool, options) ? 1 : width(tool);
    // Outlives every worker: what the files shared goes once the last of them has finished.
    JobScope scope(files, jobWidth);
    return runEach(files, jobWidth, planner, jobControl, progress,
                   [&](const std::filesystem::path& file, OutputPlanner& filePlanner, const JobControl* fileControl,
                       const ProgressCallback& fileProgress) {
                       return processOne(file, tool, options, filePlanner, fileControl, fileProgress, &scope);
                   });
}

}  // namespace quarrix
