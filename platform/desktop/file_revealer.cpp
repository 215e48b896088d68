/*
 * Turns a list of files into folder groups and asks the session's file manager over D-Bus to show
 * them. reveal returns once the call is sent; the reply arrives later through the event loop, and
 * an error reply leads to openFolders, as does a missing session bus. That fallback opens the
 * folders without selecting the files.
 */
#include "platform/desktop/file_revealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <set>

namespace quarrix {

namespace {

QUrl fileUrl(const std::filesystem::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

void openFolders(const std::vector<RevealGroup>& groups) {
    for (const RevealGroup& group : groups) QDesktopServices::openUrl(fileUrl(group.folder));
}

}  // namespace

std::vector<RevealGroup> revealGroups(const std::vector<std::filesystem::path>& files, std::size_t maxFolders) {
    std::vector<RevealGroup> groups;
    std::set<std::filesystem::path> seen;
    for (const std::filesystem::path& file : files) {
        if (!seen.insert(file).second) continue;
        const std::filesystem::path folder = file.parent_path();
        auto group = std::find_if(groups.begin(), groups.end(), [&](const RevealGroup& g) { return g.folder == folder; });
        if (group == groups.end()) {
            // A full list skips files of new folders but goes on, since later files may belong to
            // a group already there: with a limit of 2, /a/1, /b/2, /c/3, /a/4 give /a with 1 and
            // 4, and /b with 2.
            if (groups.size() >= maxFolders) continue;
            groups.push_back({folder, {}});
            // push_back may move the vector's storage, so the iterator is taken afresh.
            group = std::prev(groups.end());
        }
        group->files.push_back(file);
    }
    return groups;
}

void DesktopFileRevealer::reveal(const std::vector<std::filesystem::path>& files) {
    const std::vector<RevealGroup> groups = revealGroups(files);
    if (groups.empty()) return;
    QStringList uris;
    for (const RevealGroup& group : groups)
        for (const std::filesystem::path& file : group.files) uris << fileUrl(file).toString(QUrl::FullyEncoded);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openFolders(groups);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("ShowItems"));
    call << uris << QString();
    // Asynchronous: a file manager that is slow to start must not hold up the program.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // `groups` is captured by copy because reveal has returned by then; the watcher has no parent,
    // so it deletes itself here.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [groups](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) openFolders(groups);
        finished->deleteLater();
    });
}

}  // namespace quarrix
