#include "app/instance_channel.h"

#include "app/hand_over.h"
#include "app/instance_receiver.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLockFile>

namespace quarrix {

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent), m_receiver(new InstanceReceiver) {
    m_thread.setObjectName("Hand-over");
    m_receiver->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_receiver, &QObject::deleteLater);
    connect(m_receiver, &InstanceReceiver::received, this, &InstanceChannel::requested);
    m_thread.start();
}

InstanceChannel::~InstanceChannel() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.objectRegisteredAt(instanceObjectPath) == m_receiver)
        bus.unregisterObject(instanceObjectPath);
    QMetaObject::invokeMethod(m_receiver, &InstanceReceiver::close, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

InstanceChannel::Claim InstanceChannel::claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return claimSocket();
    // Calls are delivered in the receiver's thread, whatever this one is doing.
    if (!bus.registerObject(instanceObjectPath, m_receiver, QDBusConnection::ExportScriptableSlots)) return Claim::Taken;
    if (bus.registerService(instanceServiceName)) return Claim::Claimed;
    bus.unregisterObject(instanceObjectPath);
    return Claim::Taken;
}

InstanceChannel::Claim InstanceChannel::claimSocket() {
    const RuntimeFolder folder = instanceRuntimeFolder();
    if (!folder.problem.empty()) {
        m_problem = QString::fromStdString(folder.problem);
        return Claim::Unavailable;
    }
    m_lock = std::make_unique<QLockFile>(QString::fromStdString(instanceLockFile(folder.path)));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) return Claim::Taken;
    // The lock is ours, so a socket file still there is left over from a copy that crashed (or
    // was put there by someone else, whom a later start would not talk to anyway): the listener
    // replaces it.
    const QString socketFile = QString::fromStdString(instanceSocketFile(folder.path));
    bool isListening = false;
    QMetaObject::invokeMethod(
        m_receiver, [this, &socketFile] { return m_receiver->listen(socketFile); }, Qt::BlockingQueuedConnection,
        &isListening);
    if (isListening) return Claim::Claimed;
    m_lock.reset();
    m_problem = "Quarrix can’t listen on “" + socketFile + "” for later starts.";
    return Claim::Unavailable;
}

}  // namespace quarrix
