// What the size estimate card shows for a list of videos and a copy of the options: a line per
// file (the first four), how many more there are, and the totals with the expected saving. Made
// from the facts already read, with the same plan and estimate the compression engine uses, so
// making it touches no file and follows every option change at once.
#pragma once

#include "catalog/tool_options.h"
#include "window/video_info_store.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace quarrix {

struct EstimateLine {
    VideoFacts::State state = VideoFacts::State::Loading;  // Loading also for a file never loaded
    QString name;      // the file's name
    QString picture;   // "1920×1080 → 1280×720 · 1:05"
    QString size;      // the file's size
    QString estimate;  // "≈ 3.4 MB"
    QString failure;   // the read's error message
};

struct EstimateTotals {
    QString heading;  // "Total", or "Total of the 2 read so far"
    QString source;   // formatted source total
    QString estimate; // "about 3.4 MB"
    int savingPercent = 0;
    std::optional<QString> pill;  // "≈ 40% smaller" when the saving is 1 % or more
    std::int64_t sourceBytes = 0;
    std::int64_t estimateBytes = 0;
};

struct VideoEstimateModel {
    static constexpr std::size_t lineLimit = 4;
    static constexpr std::size_t readLimit = 200;  // files loaded, counted and totalled

    bool isEmpty = true;    // no videos: only the header and the invitation
    bool isLoading = false; // a read of one of the first 200 files runs
    std::vector<EstimateLine> lines;
    QString more;           // "…and 3 more"; empty for 4 files or fewer
    EstimateTotals totals;

    static VideoEstimateModel make(const std::vector<std::filesystem::path>& files, const ToolOptions& options,
                                   const VideoFactsMap& entries);

    // The files the card loads: the first 200.
    static std::vector<std::filesystem::path> filesToLoad(const std::vector<std::filesystem::path>& files);
    // "1:05" under an hour, "1:00:00" from an hour on; seconds rounded, halves away from zero.
    static QString duration(double seconds);
    // (1 − estimate ÷ source) × 100, rounded, halves away from zero; 0 without a source size.
    static int savingPercent(std::int64_t sourceBytes, std::int64_t estimateBytes);
    // The estimate of one file: never more than the file's own size.
    static std::int64_t estimate(const VideoInfo& info, const ToolOptions& options);

    static QString title();      // "Size estimate"
    static QString emptyText();  // "Add videos to see how big they’ll be."
    static QString reading();    // "Reading…"
    static QString disclaimer();
};

}  // namespace quarrix
