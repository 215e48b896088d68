/*
 * Builds the whole card in one pass over the file list, looking each path up in the facts already
 * read. The same pass adds up the totals and fills the few visible lines, so both use the same
 * estimate for a file. Heading, total texts and pill are derived last, once the sums are complete.
 * Nothing is kept between calls: new options or new facts need a new make().
 */
#include "window/video_estimate_model.h"

#include "app/desktop_libraries.h"
#include "convert/media/video/video_ops.h"
#include "engine/item_result.h"

#include <algorithm>
#include <cmath>

namespace quarrix {

namespace {

QString bytes(std::int64_t count) { return QString::fromStdString(formatBytes(count)); }

// The cast cuts off any fraction, so 1079.9 is shown as 1079.
QString pair(double width, double height) {
    return QString::number(qint64(width)) + QStringLiteral("×") + QString::number(qint64(height));
}

}  // namespace

QString VideoEstimateModel::title() { return QStringLiteral("Size estimate"); }
QString VideoEstimateModel::emptyText() { return QStringLiteral("Add videos to see how big they’ll be."); }
QString VideoEstimateModel::reading() { return QStringLiteral("Reading…"); }
QString VideoEstimateModel::disclaimer() {
    return QStringLiteral("An estimate, not a promise: the final size depends on what’s in each video (motion and "
                          "detail take more). The results show the actual sizes.");
}

std::vector<std::filesystem::path> VideoEstimateModel::filesToLoad(const std::vector<std::filesystem::path>& files) {
    return {files.begin(), files.begin() + std::ptrdiff_t(std::min(files.size(), readLimit))};
}

QString VideoEstimateModel::duration(double seconds) {
    const long long n = std::llround(std::max(seconds, 0.0));
    if (n < 3600) return QString::asprintf("%lld:%02lld", n / 60, n % 60);
    return QString::asprintf("%lld:%02lld:%02lld", n / 3600, (n / 60) % 60, n % 60);
}

// A source of 1000 and an estimate of 600 give 40. An estimate above the source gives a negative
// number, which make() avoids by summing capped estimates.
int VideoEstimateModel::savingPercent(std::int64_t sourceBytes, std::int64_t estimateBytes) {
    if (sourceBytes <= 0) return 0;
    return int(std::round((1 - double(estimateBytes) / double(sourceBytes)) * 100));
}

std::int64_t VideoEstimateModel::estimate(const VideoInfo& info, const ToolOptions& options) {
    return std::min(desktopLibraries().estimatedVideoSize(info, options), info.fileSize);
}

VideoEstimateModel VideoEstimateModel::make(const std::vector<std::filesystem::path>& files, const ToolOptions& options,
                                            const VideoFactsMap& entries) {
    VideoEstimateModel model;
    model.isEmpty = files.empty();
    if (model.isEmpty) return model;
    // Files past this limit add nothing to the totals, though they still count in the "more" text
    // and in the heading's comparison.
    const std::size_t counted = std::min(files.size(), readLimit);
    int withFacts = 0;
    for (std::size_t index = 0; index < counted; ++index) {
        const auto found = entries.find(files[index]);
        const VideoFacts* facts = found == entries.end() ? nullptr : &found->second;
        if (facts && facts->state == VideoFacts::State::Loading) model.isLoading = true;
        std::int64_t estimated = 0;
        if (facts && facts->state == VideoFacts::State::Info) {
            ++withFacts;
            estimated = estimate(facts->info, options);
            model.totals.sourceBytes += facts->info.fileSize;
            model.totals.estimateBytes += estimated;
        }
        // Has to come after the sums: files past the visible lines still belong in the totals and
        // in isLoading.
        if (index >= lineLimit) continue;
        EstimateLine line;
        line.name = QString::fromStdString(files[index].filename().string());
        // A file with no entry keeps the line's default state and shows only its name; unlike an
        // entry in the Loading state, it does not set isLoading.
        if (!facts) {
            model.lines.push_back(line);
            continue;
        }
        line.state = facts->state;
        if (facts->state == VideoFacts::State::Failed) line.failure = facts->failure;
        if (facts->state == VideoFacts::State::Info) {
            const VideoInfo& info = facts->info;
            const VideoOps::Plan plan = desktopLibraries().planVideo(info, options);
            const VideoSize shown = info.displaySize();
            // The output pair the way the video is shown, like the source pair.
            const int outWidth = info.isQuarterTurned ? plan.height : plan.width;
            // The plan's width and height are swapped for a quarter-turned video: a plan of 1280
            // by 720 reads 720×1280, matching the source pair from displaySize().
            const int outHeight = info.isQuarterTurned ? plan.width : plan.height;
            line.picture = pair(shown.width, shown.height) + QStringLiteral(" → ") + pair(outWidth, outHeight) +
                           QStringLiteral(" · ") + duration(info.duration);
            line.size = bytes(info.fileSize);
            line.estimate = QStringLiteral("≈ ") + bytes(estimated);
        }
        model.lines.push_back(line);
    }
    // Counted from the full list, not from the files read: 250 files give "…and 246 more".
    if (files.size() > lineLimit)
        model.more = QStringLiteral("…and ") + QString::number(files.size() - lineLimit) + QStringLiteral(" more");

    EstimateTotals& totals = model.totals;
    // "Total" needs facts for each file in the list. One failed read, or a list longer than the
    // read limit, keeps the longer heading.
    totals.heading = std::size_t(withFacts) == files.size()
                         ? QStringLiteral("Total")
                         : QStringLiteral("Total of the ") + QString::number(withFacts) + QStringLiteral(" read so far");
    totals.source = bytes(totals.sourceBytes);
    totals.estimate = QStringLiteral("about ") + bytes(totals.estimateBytes);
    totals.savingPercent = savingPercent(totals.sourceBytes, totals.estimateBytes);
    // Below 1 % the pill stays unset, so a saving that rounds to 0 shows none.
    if (totals.savingPercent >= 1)
        totals.pill = QStringLiteral("≈ ") + QString::number(totals.savingPercent) + QStringLiteral("% smaller");
    return model;
}

}  // namespace quarrix
