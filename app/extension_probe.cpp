/*
 * Keeps one answer, whether the file manager's extension module is in place, and signals when it
 * changes. Each refresh() numbers itself, runs the check on a pool thread and posts the result
 * back to the application's thread, where the probe's fields are read and written without a lock.
 * refresh() therefore has to be called on that thread too.
 */
#include "app/extension_probe.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>

namespace quarrix {

ExtensionProbe& ExtensionProbe::shared() {
    static auto* probe = new ExtensionProbe();  // lives until the process ends, as the windows expect
    return *probe;
}

ExtensionProbe::ExtensionProbe(QObject* parent)
    : ExtensionProbe([] { return checkEnabled(Places{}); }, parent) {}

// Without a QGuiApplication the cast gives null, and the check made here is the only automatic
// one.
ExtensionProbe::ExtensionProbe(Check check, QObject* parent) : QObject(parent), m_check(std::move(check)) {
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(application, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) refresh();
        });
    }
    refresh();
}

void ExtensionProbe::refresh() {
    const quint64 number = ++m_started;
    QPointer<ExtensionProbe> self(this);
    // The worker gets its own copy of the check, because the probe may be destroyed while it runs;
    // `self` is tested only in the posted call.
    QThreadPool::globalInstance()->start([self, number, check = m_check] {
        const bool enabled = check();
        // If check 1 ends after check 2 has started, m_started is already 2 and result 1 is
        // dropped.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, number, enabled] {
            if (!self || number != self->m_started || enabled == self->m_isEnabled) return;
            self->m_isEnabled = enabled;
            emit self->isEnabledChanged(enabled);
        }, Qt::QueuedConnection);
    });
}

bool ExtensionProbe::checkEnabled(const Places& places) {
    // A value with a slash is a path and has to be executable itself; a bare name is looked up on
    // PATH.
    const QString program = places.fileManager.contains(QLatin1Char('/'))
                                ? (QFileInfo(places.fileManager).isExecutable() ? places.fileManager : QString())
                                : QStandardPaths::findExecutable(places.fileManager);
    // Without the file manager there is nothing to turn on.
    if (program.isEmpty()) return true;
    for (const QString& folder : places.extensionFolders)
        if (QFileInfo(QDir(folder).filePath(moduleName)).isFile()) return true;
    return false;
}

QStringList ExtensionProbe::defaultExtensionFolders() {
    QStringList folders;
#ifdef QUARRIX_NAUTILUS_EXTENSION_DIR
    folders << QStringLiteral(QUARRIX_NAUTILUS_EXTENSION_DIR);
#endif
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu/nautilus/extensions-4", "/usr/lib/aarch64-linux-gnu/nautilus/extensions-4",
                               "/usr/lib64/nautilus/extensions-4", "/usr/lib/nautilus/extensions-4"}) {
        const QString path = QString::fromLatin1(folder);
        // The folder set at build time may also be in this list; it keeps its first place and
        // isn't repeated.
        if (!folders.contains(path)) folders << path;
    }
    return folders;
}

QString ExtensionProbe::invitationTitle() { return QStringLiteral("Turn on the file manager's menu"); }

QString ExtensionProbe::invitationText() {
    return QStringLiteral("Files loads new extensions only when it starts. Restart Files to get Quarrix’s "
                          "right-click menu: run “nautilus -q”, then open Files again.");
}

}  // namespace quarrix
