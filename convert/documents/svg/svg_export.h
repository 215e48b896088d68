// The SVG export engine: an SVG drawing as a one-page vector PDF at its own size, or as a PNG at
// 1 to 8 times that size. Errors are MediaError with the export's fixed texts.
#pragma once

#include <cstdint>
#include <filesystem>

#include "catalog/option_enums.h"
#include "convert/job/job_control.h"

namespace quarrix::MediaOps {

// The most pixels a PNG export may have: 2^28, 1 GiB of RGBA.
inline constexpr std::int64_t maxExportPixels = std::int64_t{1} << 28;

// The PNG scale actually used: below 1 acts as 1, above 8 as 8.
int clampedSVGScale(std::int64_t scale);

// Writes `destination` (a fresh name; the caller stages it). The drawing's size in CSS pixels is
// taken as points. PNG: the scale clamped, each side rounded half away from zero, the drawing
// stretched over every pixel, rendered in bands; between bands it waits while `control` is
// paused, reports the share of rows done to `progress`, and returns false when stopped (the
// partial file is the caller's to discard). PDF: the scale is ignored. A stop also ends the
// drawing midway, as PNG or PDF. The renderer's filters use `threads` threads (0: one per core).
// Throws MediaError: unreadable "SVG", also when the renderer crashes or passes its time or
// memory limit on this file; writeFailed "the image would be too large" over maxExportPixels,
// "PNG" or "PDF" when encoding fails, or the system's reason when writing does.
bool exportSVG(const std::filesystem::path& source, const std::filesystem::path& destination, SVGExportFormat format,
               std::int64_t scale, const JobControl* control = nullptr, const ProgressCallback& progress = {},
               int threads = 0);

}  // namespace quarrix::MediaOps
