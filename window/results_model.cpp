/*
 * Turns the engine's item results into display rows in their given order, choosing one detail text
 * for each, and sums up those past the limit in a single overflow text.
 */
#include "window/results_model.h"

#include "app/app_texts.h"
#include "app/job_summary.h"
#include "window/files_panel_model.h"

namespace quarrix {

namespace {

// The bytes of the name are read as UTF-8.
QString fileName(const std::filesystem::path& path) { return QString::fromStdString(path.filename().string()); }

}  // namespace

ResultsModel ResultsModel::make(const std::vector<ItemResult>& results) {
    ResultsModel model;
    const std::size_t shown = std::min(results.size(), rowLimit);
    model.rows.reserve(shown);
    for (std::size_t index = 0; index < shown; ++index) {
        const ItemResult& result = results[index];
        ResultRow row;
        row.id = result.id;
        row.status = result.status;
        row.source = fileName(result.source);
        row.outputs = result.outputs;
        // Only the first output is named, while row.outputs keeps the full list for the link.
        if (!result.outputs.empty()) row.firstOutput = fileName(result.outputs.front());
        // The engine's bare "Stopped" reads as the summary counts it.
        if (isNotStarted(result)) row.detail = AppTexts::notStartedDetail();
        else if (result.message) row.detail = QString::fromStdString(*result.message);
        else if (result.status == ItemResult::Status::Done && result.bytesOut >= 1)
            row.detail = QString::fromStdString(formatBytes(result.bytesOut));
        model.rows.push_back(std::move(row));
    }
    // With 203 results there are 200 rows and andMore gets 3; with exactly 200 the overflow stays
    // empty.
    if (results.size() > rowLimit) model.overflow = andMore(results.size() - rowLimit);
    return model;
}

}  // namespace quarrix
