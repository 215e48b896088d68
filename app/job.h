// One request to run a tool: what the queue holds, what runs, and what every surface names while
// it waits or runs. A job carries its own copy of the options, taken when it was made, so later
// changes in the window never reach a job that is already queued.
#pragma once

#include "catalog/tool.h"
#include "catalog/tool_options.h"

#include <QMetaType>
#include <QString>
#include <QUuid>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quarrix {

using Paths = std::vector<std::filesystem::path>;

// Where a request came from: the main window's Run button, or anything outside the window (a
// tool link, a file-manager action, the tray panel). Outside jobs report in notifications.
enum class JobOrigin { Window, Outside };

struct Job {
    QUuid id;
    Tool tool = Tool::RemoveBackground;
    Paths inputs;  // files and folders as asked for, not expanded
    ToolOptions options;
    bool reveal = false;      // show the outputs in the file manager at the end
    bool background = false;  // came from outside the window

    Job() = default;
    // A new identifier; `reveal` follows the copy's revealWhenDone.
    Job(Tool tool, Paths inputs, ToolOptions options, JobOrigin origin);

    // The name of the single input, else "<n> items" (also "0 items").
    QString inputSummary() const;

    bool operator==(const Job&) const = default;
};

using Jobs = std::vector<Job>;

// Applies the setting a request from outside the window carries ("balanced", "flac",
// "rotateLeft"…) to the options of its job. Only a raw value of the option the tool's row reads
// changes anything; any other text is ignored.
void applyRequestSetting(ToolOptions& options, Tool tool, std::string_view setting);

}  // namespace quarrix

Q_DECLARE_METATYPE(quarrix::Job)
