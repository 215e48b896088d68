/*
 * Picks the local paths out of a drag; both functions share one filter, so a drag is accepted
 * exactly when it yields at least one path.
 */
#include "window/file_drop.h"

#include <QMimeData>
#include <QUrl>

namespace quarrix {

bool carriesFiles(const QMimeData* data) { return !droppedFiles(data).empty(); }

Paths droppedFiles(const QMimeData* data) {
    Paths files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        if (!path.isEmpty()) files.emplace_back(path.toStdString());
    }
    return files;
}

}  // namespace quarrix
