// One running copy of the desktop program per user. The first start claims the name
// com.velmora.Quarrix on the session bus and serves /com/velmora/Quarrix; a later start finds
// the name taken, hands its request (arguments, working folder, activation token) to that copy
// and ends (hand_over.h). Without a session bus, a socket in a private runtime folder, guarded
// by a lock file beside it, does the same. Requests are received and answered on a thread of
// their own (instance_receiver.h) and arrive here, on the thread that made the channel, through
// its event loop.
#pragma once

#include <QObject>
#include <QStringList>
#include <QThread>

#include <memory>

class QLockFile;

namespace quarrix {

class InstanceReceiver;

class InstanceChannel : public QObject {
    Q_OBJECT

public:
    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    enum class Claim {
        Claimed,     // this process is the running copy now
        Taken,       // another process holds the name (or the lock)
        Unavailable  // neither the bus nor a private runtime folder can be used; see problem()
    };
    // Makes this process the running copy.
    Claim claim();
    // Why the last claim was Unavailable, as a sentence for the terminal.
    const QString& problem() const { return m_problem; }

signals:
    void requested(const QStringList& arguments, const QString& workingFolder, const QString& activationToken);

private:
    Claim claimSocket();

    QThread m_thread;
    InstanceReceiver* m_receiver;  // lives in m_thread
    std::unique_ptr<QLockFile> m_lock;
    QString m_problem;
};

}  // namespace quarrix
