// One finished job as the history keeps it: what ran, on what, how it ended and what it wrote.
// Records never change once made; the history holds the newest eight, in memory only.
#pragma once

#include "catalog/tool.h"
#include "app/job.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <vector>

namespace quarrix {

struct JobRecord {
    QUuid id;
    Tool tool = Tool::RemoveBackground;
    QString source;   // the job's input summary
    QString summary;  // the summary line, with the clipboard note when there is one
    Paths outputs;    // every output of every result, in result order
    bool hadFailures = false;
    bool wasStopped = false;
    QDateTime finished;

    // "<title> stopped", else "<title> finished with problems", else "<title> finished".
    // A stop wins over failures: a stopped job is never also reported as failed.
    QString headline() const;

    bool operator==(const JobRecord&) const = default;
};

using JobRecords = std::vector<JobRecord>;

}  // namespace quarrix

Q_DECLARE_METATYPE(quarrix::JobRecord)
