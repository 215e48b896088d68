// The two Lottie tools: optimising an animation (JSON or .lottie, written in the same kind), and
// packing JSON into a .lottie archive or unpacking an archive into JSON files.
#include "engine/tool_branches.h"

#include "convert/documents/lottie/lottie_ops.h"
#include "engine/file_collector.h"
#include "platform/fs/file_system.h"

namespace quarrix {

namespace {

constexpr const char* notLottieMessage = "Not a Lottie animation";

// The animation in a JSON source, read once for both the Lottie test and the work; none when the
// file cannot be read, is not JSON or is not an animation.
std::optional<LottieOps::Json> readAnimation(const std::filesystem::path& source) {
    auto value = LottieOps::readJson(source);
    if (!value || !LottieOps::isLottie(*value)) return std::nullopt;
    return value;
}

ItemResult optimize(const FileJob& job, bool isArchive) {
    std::optional<LottieOps::Json> animation;
    if (!isArchive && !(animation = readAnimation(job.source))) return job.skipped(notLottieMessage);
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName + "-optimized", isArchive ? "lottie" : "json");
    if (isArchive)
        LottieOps::optimize(job.source, output, job.options, job.control, job.progress);
    else
        LottieOps::optimize(std::move(*animation), output, job.options);
    const auto written = job.planner.finalPath(output);
    if (FileCollector::fileSize(written) < job.bytesIn) return job.done({written});
    fs::removeQuietly(written);
    return job.skipped("Already as small as it gets");
}

ItemResult packOrUnpack(const FileJob& job, bool isArchive) {
    if (isArchive) {
        auto outputs = LottieOps::unpack(job.source, job.outputFolder, job.baseName, job.planner, job.control, job.progress);
        return job.done(std::move(outputs), "Unpacked to Lottie JSON");
    }
    auto animation = readAnimation(job.source);
    if (!animation) return job.skipped(notLottieMessage);
    const auto output = job.planner.reserveFile(job.outputFolder, job.baseName, "lottie");
    LottieOps::pack(std::move(*animation), job.baseName, output);
    return job.done({output});
}

}  // namespace

ItemResult runLottieTool(const FileJob& job) {
    // Only the name tells an archive: any .lottie is one, whatever it holds.
    const bool isArchive = lowercaseExtension(job.source) == "lottie";
    if (job.tool == Tool::OptimizeLottie) return optimize(job, isArchive);
    return packOrUnpack(job, isArchive);
}

}  // namespace quarrix
