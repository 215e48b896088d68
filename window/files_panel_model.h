// What the files panel shows, worked out from a snapshot of the application state without any
// widget: the empty drop zone's title, or the selection card (headline, summary line, thumbnails,
// status line, warning) and the input rows, and the run button. The panel's widgets only copy
// these texts and flags, so every rule about nouns, counts and caps lives (and is tested) here.
#pragma once

#include "app/job.h"
#include "catalog/tool.h"

#include <QString>

#include <map>
#include <optional>
#include <string>

namespace quarrix {

class AppState;

struct FilesPanelSnapshot {
    Paths inputs;
    Paths expanded;
    bool isScanning = false;
    Tool tool = Tool::RemoveBackground;
    // Files of the last scan that each kind's tools accept (AppState::count).
    std::map<InputKind, int> counts;
    QString status;  // empty unless it tells of a job that belongs to this selection
    bool isRunning = false;
    Paths allOutputs;

    static FilesPanelSnapshot of(const AppState& state);
    int count(InputKind kind) const;
};

struct RunButtonModel {
    QString title;
    std::string symbol;
    bool enabled = false;
};

struct FilesPanelModel {
    static constexpr std::size_t rowLimit = 100;
    static constexpr std::size_t thumbnailLimit = 6;
    static constexpr std::size_t revealLimit = 300;

    bool isEmpty = true;
    QString dropTitle;  // the empty drop zone's title

    QString headline;
    QString summary;
    Paths thumbnails;         // the first matching files, at most six
    QString thumbnailBadge;   // "+N" for the matching files beyond them; empty when none
    QString status;           // empty: no status line
    bool showsReveal = false;
    QString warning;          // empty: no note
    Paths rows;               // the first inputs, at most a hundred
    QString rowsOverflow;     // "…and N more"; empty when every input has a row
    RunButtonModel run;

    static FilesPanelModel make(const FilesPanelSnapshot& snapshot);
};

// Whether what a job left (its status line, its results) belongs under the window's selection:
// only a window job's, and only while its tool and its files are the ones chosen. A job from
// outside shows in its own places (tray, notifications, recent jobs), never in the files card.
bool belongsToSelection(const Job& job, Tool selectedTool, const Paths& inputs);

// The outputs the reveal link selects: the first 300.
Paths revealedOutputs(const Paths& outputs);

// "…and N more"
QString andMore(std::size_t count);

}  // namespace quarrix
