// Whether the file manager's Quarrix menu is in place, so that the windows can invite the user to
// finish setting it up. The menu is a Nautilus extension module; it counts as enabled when the
// module is installed in the folder Nautilus loads extensions from, or when there is no Nautilus
// to extend. The check reads the file system, so it runs off the main thread: once when the probe
// is made and again each time the application becomes active.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace quarrix {

class ExtensionProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isEnabled READ isEnabled NOTIFY isEnabledChanged)

public:
    static inline const QString identifier = QStringLiteral("com.velmora.Quarrix.Clovent");
    // The module's file name in Nautilus's extension folder.
    static inline const QString moduleName = QStringLiteral("libquarrix-nautilus.so");

    // Where to look: the file manager's program (found on PATH when only a name) and the folders
    // it loads extension modules from, first match wins.
    struct Places {
        QString fileManager = QStringLiteral("nautilus");
        QStringList extensionFolders = defaultExtensionFolders();
    };
    using Check = std::function<bool()>;

    // The program's one probe, made on first use.
    static ExtensionProbe& shared();

    // The real check over the default places, or the given one.
    explicit ExtensionProbe(QObject* parent = nullptr);
    explicit ExtensionProbe(Check check, QObject* parent = nullptr);

    // True until a finished check has said otherwise, so nothing invites the user before then.
    bool isEnabled() const { return m_isEnabled; }
    // Starts a new check and returns at once. When checks overlap, the one started last decides.
    void refresh();

    // Blocking; never on the main thread.
    static bool checkEnabled(const Places& places);
    static QStringList defaultExtensionFolders();

    // The invitation the windows show while the menu is off, and how to finish: Nautilus loads
    // extensions only when it starts.
    static QString invitationTitle();  // "Turn on the file manager's menu"
    static QString invitationText();
    static QString restartCommand() { return QStringLiteral("nautilus -q"); }

signals:
    void isEnabledChanged(bool isEnabled);

private:
    Check m_check;
    bool m_isEnabled = true;
    quint64 m_started = 0;  // checks started so far; a result counts only if it is the newest
};

}  // namespace quarrix
