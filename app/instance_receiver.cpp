#include "app/instance_receiver.h"

#include "platform/bus/socket_call.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace quarrix {

namespace {

constexpr std::size_t rememberedIds = 4096;
// A request is a few paths; anything near this size is no request of ours.
constexpr quint64 largestRequest = 64ull << 20;
// The socket's queue of connections not yet accepted: a burst of starts while this copy is
// stopped waits there instead of being turned away.
constexpr int connectionQueue = 1024;

}  // namespace

InstanceReceiver::InstanceReceiver(QObject* parent) : QObject(parent) {}

bool InstanceReceiver::listen(const QString& socketFile) {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setListenBacklogSize(connectionQueue);
    if (!m_server->listen(socketFile)) return false;
    connect(m_server, &QLocalServer::newConnection, this, &InstanceReceiver::acceptClients);
    return true;
}

void InstanceReceiver::close() {
    if (m_server) m_server->close();
}

void InstanceReceiver::HandleOnce(const QString& id, const QStringList& arguments, const QString& workingFolder,
                                  const QString& activationToken) {
    if (isCallerThisUser()) take(id, arguments, workingFolder, activationToken);
}

void InstanceReceiver::Handle(const QStringList& arguments, const QString& workingFolder,
                              const QString& activationToken) {
    if (isCallerThisUser()) take(QString(), arguments, workingFolder, activationToken);
}

bool InstanceReceiver::isCallerThisUser() {
    if (!calledFromDBus()) return true;
    // The session bus is the user's own; this also holds should it ever be shared. A caller that
    // has left the bus (it gave up waiting, and said so) has no user any more: its request is
    // left alone.
    QDBusMessage question = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                           "org.freedesktop.DBus", "GetConnectionUnixUser");
    question << message().service();
    const QDBusMessage answer = connection().call(question, QDBus::Block);
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
           answer.arguments().constFirst().toUInt() == ::geteuid();
}

void InstanceReceiver::take(const QString& id, const QStringList& arguments, const QString& workingFolder,
                            const QString& activationToken) {
    if (!id.isEmpty()) {
        if (m_seenIds.contains(id)) return;
        m_seenIds.insert(id);
        m_recentIds.push_back(id);
        if (m_recentIds.size() > rememberedIds) {
            m_seenIds.remove(m_recentIds.front());
            m_recentIds.pop_front();
        }
    }
    // Queued to the main thread: the caller's answer goes out as soon as this returns.
    emit received(arguments, workingFolder, activationToken);
}

void InstanceReceiver::acceptClients() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!bus::isPeerThisUser(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readClient(socket); });
        // Bytes that came with the connection raise no readyRead of their own.
        if (socket->bytesAvailable() > 0) readClient(socket);
    }
}

void InstanceReceiver::readClient(QLocalSocket* socket) {
    if (socket->bytesAvailable() < static_cast<qint64>(sizeof(quint64))) return;
    QDataStream sizeStream(socket->peek(sizeof(quint64)));
    quint64 size = 0;
    sizeStream >> size;
    if (size > largestRequest) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (socket->bytesAvailable() < static_cast<qint64>(sizeof(quint64) + size)) return;
    socket->read(sizeof(quint64));
    QDataStream stream(socket->read(static_cast<qint64>(size)));
    QStringList arguments;
    QString workingFolder, activationToken, id;
    stream >> arguments >> workingFolder >> activationToken;
    if (!stream.atEnd()) stream >> id;
    if (stream.status() != QDataStream::Ok) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A start that gave up waiting has told its user the request was not handed over; the
    // answer can't reach it (its end is closed), so the request is left alone.
    if (socket->write("1") != 1 || !socket->flush()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    take(id, arguments, workingFolder, activationToken);
}

}  // namespace quarrix
