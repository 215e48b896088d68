#include "app/instance_channel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDataStream>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace quarrix {

namespace {

constexpr int handOverMilliseconds = 5000;

QString runtimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}
QString socketPath() { return runtimeFolder() + "/com.velmora.Quarrix.socket"; }
QString lockPath() { return runtimeFolder() + "/com.velmora.Quarrix.lock"; }

bool hasSessionBus(const QDBusConnection& bus) { return bus.isConnected() && bus.interface(); }

// The hand-over talks on a connection of its own, closed before the short-lived application
// object of a second start goes: the shared session connection would not survive that object,
// and the first start needs it afterwards.
class HandOverConnection {
public:
    HandOverConnection() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {}
    ~HandOverConnection() { QDBusConnection::disconnectFromBus(name); }
    QDBusConnection& bus() { return m_bus; }

private:
    static constexpr const char* name = "quarrix-hand-over";
    QDBusConnection m_bus;
};

QByteArray encode(const QStringList& arguments, const QString& workingFolder, const QString& activationToken) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << arguments << workingFolder << activationToken;
    return bytes;
}

bool handOverBySocket(const QStringList& arguments, const QString& workingFolder, const QString& activationToken) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(handOverMilliseconds)) return false;
    const QByteArray message = encode(arguments, workingFolder, activationToken);
    QDataStream stream(&socket);
    stream << static_cast<quint64>(message.size());
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(handOverMilliseconds)) return false;
    // The running copy answers one byte once it has the whole request.
    return socket.waitForReadyRead(handOverMilliseconds) && socket.read(1) == "1";
}

}  // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() {
    if (m_server) m_server->close();
}

bool InstanceChannel::handOver(const QStringList& arguments, const QString& workingFolder,
                               const QString& activationToken) {
    HandOverConnection connection;
    QDBusConnection& bus = connection.bus();
    if (!hasSessionBus(bus)) return handOverBySocket(arguments, workingFolder, activationToken);
    if (!bus.interface()->isServiceRegistered(serviceName)) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, "Handle");
    call << arguments << workingFolder << activationToken;
    const QDBusMessage reply = bus.call(call, QDBus::Block, handOverMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool InstanceChannel::claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!hasSessionBus(bus)) return claimSocket();
    if (!bus.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) return false;
    if (bus.registerService(serviceName)) return true;
    bus.unregisterObject(objectPath);
    return false;
}

void InstanceChannel::Handle(const QStringList& arguments, const QString& workingFolder,
                             const QString& activationToken) {
    if (calledFromDBus()) {
        // The session bus is the user's own; this also holds should it ever be shared.
        const auto uid = connection().interface()->serviceUid(message().service());
        if (!uid.isValid() || uid.value() != ::getuid()) return;
    }
    emit requested(arguments, workingFolder, activationToken);
}

bool InstanceChannel::claimSocket() {
    m_lock = std::make_unique<QLockFile>(lockPath());
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) return false;
    // The lock is ours, so a socket file still there is left over from a copy that crashed.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) return false;
    connect(m_server, &QLocalServer::newConnection, this, &InstanceChannel::acceptSocketClient);
    return true;
}

void InstanceChannel::acceptSocketClient() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() < static_cast<qint64>(sizeof(quint64))) return;
            QDataStream sizeStream(socket->peek(sizeof(quint64)));
            quint64 size = 0;
            sizeStream >> size;
            if (socket->bytesAvailable() < static_cast<qint64>(sizeof(quint64) + size)) return;
            socket->read(sizeof(quint64));
            QDataStream stream(socket->read(static_cast<qint64>(size)));
            QStringList arguments;
            QString workingFolder, activationToken;
            stream >> arguments >> workingFolder >> activationToken;
            socket->write("1");
            socket->flush();
            if (stream.status() == QDataStream::Ok) emit requested(arguments, workingFolder, activationToken);
        });
    }
}

}  // namespace quarrix
