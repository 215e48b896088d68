// One running copy of the desktop program per user. The first start claims the name
// com.velmora.Quarrix on the session bus and serves /com/velmora/Quarrix; a later start finds
// the name taken, hands its arguments (with its working folder and its activation token) to
// that copy and ends. Without a session bus, a socket in $XDG_RUNTIME_DIR guarded by a lock
// file does the same. Only processes of the same user can reach either; a call from another
// user is ignored.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLockFile;

namespace quarrix {

class InstanceChannel : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Quarrix")

public:
    static constexpr const char* serviceName = "com.velmora.Quarrix";
    static constexpr const char* objectPath = "/com/velmora/Quarrix";

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Gives a start's request to the copy that is already running (see hand_over.h). True when
    // one took it; waits a few seconds at most.
    static bool handOver(const QStringList& arguments, const QString& workingFolder, const QString& activationToken);

    // Makes this process the running copy. False when another process got there first.
    bool claim();

public slots:
    // The bus method: a later start's request. Emits requested() for a caller of this user.
    Q_SCRIPTABLE void Handle(const QStringList& arguments, const QString& workingFolder, const QString& activationToken);

signals:
    void requested(const QStringList& arguments, const QString& workingFolder, const QString& activationToken);

private:
    bool claimSocket();
    void acceptSocketClient();

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

// Where the socket and its lock file are when there is no session bus.
QString instanceSocketPath();
QString instanceLockPath();
// A start's arguments after the program's name, as the channel carries them.
QStringList forwardedArguments(int argc, char** argv);
// The token a launcher gives a program so that its window may take the focus.
QString activationToken();

}  // namespace quarrix
