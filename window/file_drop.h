// What a drag onto the main window carries: the local files and folders, in the order they were
// dragged (that order becomes the page order of merges). Anything else (text, web links) is not
// a file drop.
#pragma once

#include "app/job.h"

class QMimeData;

namespace quarrix {

// True when the drag holds at least one local file or folder.
bool carriesFiles(const QMimeData* data);
// The local files and folders of the drag, in the dragged order; other items are skipped.
Paths droppedFiles(const QMimeData* data);

}  // namespace quarrix
