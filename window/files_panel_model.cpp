/*
 * Turns the application state into the texts, flags and capped lists the files panel shows.
 * FilesPanelSnapshot::of copies what is needed out of the state, and FilesPanelModel::make works
 * from that copy alone, so the same snapshot leads through the same choices. Inputs are what the
 * user chose, while the expanded files are what the tool is matched against: the rows come from
 * the first, the headline, thumbnails and run button from the second.
 */
#include "window/files_panel_model.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "catalog/file_kind.h"
#include "engine/file_collector.h"

#include <array>

namespace quarrix {

namespace {

// The kinds the summary line may list, in its order; GIFs count as images.
constexpr std::array<InputKind, 7> summaryKinds{InputKind::Image, InputKind::Pdf,   InputKind::Document,
                                                InputKind::Lottie, InputKind::Svg, InputKind::Video,
                                                InputKind::Audio};

QString noun(InputKind kind, int count) {
    if (count == 1) return toQString(singularName(kind));
    // For these two mixed kinds any count but one reads as plain "files".
    if (kind == InputKind::ImageOrPDF || kind == InputKind::DocumentOrPDF) return QStringLiteral("files");
    return toQString(pluralName(kind));
}

QString summaryLine(const FilesPanelSnapshot& snapshot) {
    // A folder is one item here, while the counts below come from the scan: one folder with 12
    // images begins with "1 item selected" and then lists 12.
    const auto items = snapshot.inputs.size();
    QStringList parts{QStringLiteral("%1 item%2 selected").arg(items).arg(items == 1 ? "" : "s")};
    const InputKind wanted = inputKind(snapshot.tool);
    for (InputKind kind : summaryKinds) {
        const int n = snapshot.count(kind);
        // A kind without files is left out unless the selected tool accepts it. The line can thus
        // show a zero for just the kind the user needs.
        if (n < 1 && !accepts(wanted, kind)) continue;
        parts << QStringLiteral("%1 %2").arg(n).arg(toQString(n == 1 ? singularName(kind) : pluralName(kind)));
    }
    return parts.join(AppTexts::separator);
}

RunButtonModel runButton(const FilesPanelSnapshot& snapshot, int matching) {
    RunButtonModel button;
    // The editor case comes first, so such a tool keeps its title even while a job runs.
    if (opensEditor(snapshot.tool)) {
        button.title = QStringLiteral("Open in Editor");
        button.symbol = "square.and.pencil";
    } else if (snapshot.isRunning) {
        button.title = QStringLiteral("Add to Queue");
        button.symbol = "text.badge.plus";
    } else {
        button.title = QStringLiteral("Run ") + toQString(title(snapshot.tool));
        button.symbol = "play.fill";
    }
    // A running job does not disable the button, since a further run is queued. A scan does,
    // because the matching files are not settled until it ends.
    button.enabled = !snapshot.isScanning && matching > 0;
    return button;
}

}  // namespace

FilesPanelSnapshot FilesPanelSnapshot::of(const AppState& state) {
    FilesPanelSnapshot snapshot;
    snapshot.inputs = state.inputs();
    snapshot.expanded = state.expanded();
    snapshot.isScanning = state.isScanning();
    snapshot.tool = state.selectedTool();
    for (InputKind kind : allInputKinds()) snapshot.counts[kind] = state.count(kind);
    // A status that belongs to another selection is left empty, which also hides the reveal link,
    // since make requires a status for it.
    if (const auto& job = state.statusJob(); job && belongsToSelection(*job, snapshot.tool, snapshot.inputs))
        snapshot.status = state.status();
    snapshot.isRunning = state.isRunning();
    snapshot.allOutputs = state.allOutputs();
    return snapshot;
}

int FilesPanelSnapshot::count(InputKind kind) const {
    // A kind missing from the map counts as zero, so a snapshot need not fill in every kind.
    const auto found = counts.find(kind);
    return found == counts.end() ? 0 : found->second;
}

FilesPanelModel FilesPanelModel::make(const FilesPanelSnapshot& snapshot) {
    FilesPanelModel model;
    const InputKind kind = inputKind(snapshot.tool);
    model.dropTitle = QStringLiteral("Drop %1 or folders here").arg(toQString(pluralName(kind)));
    const Paths matching = FileCollector::files(snapshot.tool, snapshot.expanded);
    const int matches = static_cast<int>(matching.size());
    model.run = runButton(snapshot, matches);
    model.isEmpty = snapshot.inputs.empty();
    // The drop title and the run button are set by now, as the panel applies them for an empty
    // selection too. The rest keeps its defaults.
    if (model.isEmpty) return model;

    // Scanning is tested first, so a count that may still change is not announced as ready.
    if (snapshot.isScanning) model.headline = QStringLiteral("Scanning folders…");
    else if (matches > 0) model.headline = QStringLiteral("%1 %2 ready").arg(matches).arg(noun(kind, matches));
    else model.headline = QStringLiteral("Nothing to process");
    model.summary = summaryLine(snapshot);

    // Nine matching files give six thumbnails and the badge "+3"; six or fewer give no badge.
    const std::size_t shown = std::min(matching.size(), thumbnailLimit);
    model.thumbnails.assign(matching.begin(), matching.begin() + static_cast<std::ptrdiff_t>(shown));
    if (matching.size() > thumbnailLimit) model.thumbnailBadge = QStringLiteral("+%1").arg(matching.size() - thumbnailLimit);

    model.status = snapshot.status;
    model.showsReveal = !snapshot.status.isEmpty() && !snapshot.isRunning && !snapshot.allOutputs.empty();
    // The warning waits for the scan to end, or it would flash up before a folder's files are
    // known.
    if (!snapshot.isScanning && matches == 0)
        model.warning = QStringLiteral("%1 works on %2, and none were found in the selection.")
                            .arg(toQString(title(snapshot.tool)), toQString(pluralName(kind)));

    const std::size_t rows = std::min(snapshot.inputs.size(), rowLimit);
    model.rows.assign(snapshot.inputs.begin(), snapshot.inputs.begin() + static_cast<std::ptrdiff_t>(rows));
    // With 130 inputs the list has 100 rows and ends in "…and 30 more".
    if (snapshot.inputs.size() > rowLimit) model.rowsOverflow = andMore(snapshot.inputs.size() - rowLimit);
    return model;
}

bool belongsToSelection(const Job& job, Tool selectedTool, const Paths& inputs) {
    // The job's whole input list has to equal the selection, so adding or removing a single file
    // ends the match.
    return !job.background && job.tool == selectedTool && job.inputs == inputs;
}

Paths revealedOutputs(const Paths& outputs) {
    const std::size_t shown = std::min(outputs.size(), FilesPanelModel::revealLimit);
    return Paths(outputs.begin(), outputs.begin() + static_cast<std::ptrdiff_t>(shown));
}

QString andMore(std::size_t count) { return QStringLiteral("…and %1 more").arg(count); }

}  // namespace quarrix
