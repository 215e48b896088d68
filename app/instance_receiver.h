// The running copy's receiving end of the hand-over, on a thread of its own: it answers a later
// start the moment it holds the request, whatever the main thread is doing (a modal dialog, a
// job starting), and passes the request on to be acted upon there. A request that arrives again
// under an id already seen (its start asked again after an answer got lost in time) is answered
// and dropped. Only processes of this user are heard.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <deque>
#include <memory>

class QSocketNotifier;

namespace quarrix::bus {
class SocketListener;
}

namespace quarrix {

class InstanceReceiver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.velmora.Quarrix")

public:
    explicit InstanceReceiver(QObject* parent = nullptr);
    ~InstanceReceiver() override;

    // Listens on the socket file (in this object's thread). False when it can't.
    bool listen(const QString& socketFile);
    void close();

public slots:
    // A later start's request (see hand_over.h).
    Q_SCRIPTABLE void HandleOnce(const QString& id, const QStringList& arguments, const QString& workingFolder,
                                 const QString& activationToken);
    // The same without an id, for callers that never ask twice (the file manager's menu).
    Q_SCRIPTABLE void Handle(const QStringList& arguments, const QString& workingFolder, const QString& activationToken);

signals:
    void received(const QStringList& arguments, const QString& workingFolder, const QString& activationToken);

private:
    bool isCallerThisUser();
    void take(const QString& id, const QStringList& arguments, const QString& workingFolder,
              const QString& activationToken);
    void acceptClients();
    // Reads what a connection has sent; false once it is done with (answered, or dropped).
    bool readClient(int descriptor, std::string& received);

    std::unique_ptr<bus::SocketListener> m_listener;
    QSocketNotifier* m_waiting = nullptr;  // readable when connections wait
    // The ids of the latest requests; a start asks again within seconds, so a short memory does.
    std::deque<QString> m_recentIds;
    QSet<QString> m_seenIds;
};

}  // namespace quarrix
