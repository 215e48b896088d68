// A later start's side of the instance channel: hand the request over and end. Kept apart from
// the running copy's side so that a second start loads QtCore and QtDBus only (no QtNetwork, no
// widgets): the socket used without a session bus is reached through the system's own calls.
#include "app/instance_channel.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace quarrix {

namespace {

constexpr int handOverMilliseconds = 5000;

QString runtimeFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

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

// The running copy's socket reads an 8-byte big-endian length, then the request as QDataStream
// writes it.
QByteArray framed(const QStringList& arguments, const QString& workingFolder, const QString& activationToken) {
    QByteArray request;
    QDataStream stream(&request, QIODevice::WriteOnly);
    stream << arguments << workingFolder << activationToken;
    QByteArray message(sizeof(quint64), '\0');
    qToBigEndian(static_cast<quint64>(request.size()), message.data());
    return message + request;
}

class SocketDescriptor {
public:
    SocketDescriptor() : m_descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~SocketDescriptor() {
        if (m_descriptor >= 0) ::close(m_descriptor);
    }
    SocketDescriptor(const SocketDescriptor&) = delete;
    SocketDescriptor& operator=(const SocketDescriptor&) = delete;
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

bool waitFor(int descriptor, short events) {
    pollfd entry{descriptor, events, 0};
    int ready;
    do ready = ::poll(&entry, 1, handOverMilliseconds);
    while (ready < 0 && errno == EINTR);
    return ready == 1 && (entry.revents & events);
}

bool handOverBySocket(const QStringList& arguments, const QString& workingFolder, const QString& activationToken) {
    const QByteArray path = QFile::encodeName(instanceSocketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const SocketDescriptor socket;
    if (socket.get() < 0) return false;
    // No one listening (no copy runs, or the socket file is left over) refuses at once.
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
    const QByteArray message = framed(arguments, workingFolder, activationToken);
    for (qsizetype sent = 0; sent < message.size();) {
        if (!waitFor(socket.get(), POLLOUT)) return false;
        const ssize_t count = ::send(socket.get(), message.constData() + sent,
                                     static_cast<std::size_t>(message.size() - sent), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        sent += count;
    }
    // The running copy answers one byte once it has the whole request.
    char answer = 0;
    return waitFor(socket.get(), POLLIN) && ::recv(socket.get(), &answer, 1, 0) == 1 && answer == '1';
}

}  // namespace

QString instanceSocketPath() { return runtimeFolder() + "/com.velmora.Quarrix.socket"; }
QString instanceLockPath() { return runtimeFolder() + "/com.velmora.Quarrix.lock"; }

QStringList forwardedArguments(int argc, char** argv) {
    QStringList arguments;
    for (int index = 1; index < argc; ++index) arguments << QString::fromStdString(argv[index]);
    return arguments;
}

QString activationToken() {
    QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return token.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : token;
}

bool InstanceChannel::handOver(const QStringList& arguments, const QString& workingFolder,
                               const QString& activationToken) {
    HandOverConnection connection;
    QDBusConnection& bus = connection.bus();
    if (!bus.isConnected()) return handOverBySocket(arguments, workingFolder, activationToken);
    // One round trip: with no copy running, the bus answers at once that the name has no owner,
    // and it never starts the program for a call of ours.
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, "Handle");
    call.setAutoStartService(false);
    call << arguments << workingFolder << activationToken;
    const QDBusMessage reply = bus.call(call, QDBus::Block, handOverMilliseconds);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace quarrix
