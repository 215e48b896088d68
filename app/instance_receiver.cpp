#include "app/instance_receiver.h"

#include "platform/bus/socket_listener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDataStream>
#include <QSocketNotifier>

#include <unistd.h>

namespace quarrix {

namespace {

constexpr std::size_t rememberedIds = 4096;
// A request is a few paths; anything near this size is no request of ours.
constexpr quint64 largestRequest = 64ull << 20;
// The socket's queue of connections not yet accepted: a burst of starts while this copy is
// stopped waits there instead of being turned away.
constexpr int connectionQueue = 1024;

// One accepted connection, read as its bytes arrive; it closes when it goes.
class Connection : public QObject {
public:
    Connection(bus::SocketHandle socket, QObject* parent)
        : QObject(parent), m_socket(std::move(socket)), m_readable(m_socket.get(), QSocketNotifier::Read, this) {}

    int descriptor() const { return m_socket.get(); }
    QSocketNotifier& readable() { return m_readable; }
    std::string received;

private:
    bus::SocketHandle m_socket;
    QSocketNotifier m_readable;
};

}  // namespace

InstanceReceiver::InstanceReceiver(QObject* parent) : QObject(parent) {}

InstanceReceiver::~InstanceReceiver() = default;

bool InstanceReceiver::listen(const QString& socketFile) {
    auto listener = std::make_unique<bus::SocketListener>(socketFile.toStdString(), connectionQueue);
    if (!listener->isListening()) return false;
    m_listener = std::move(listener);
    m_waiting = new QSocketNotifier(m_listener->descriptor(), QSocketNotifier::Read, this);
    connect(m_waiting, &QSocketNotifier::activated, this, &InstanceReceiver::acceptClients);
    return true;
}

void InstanceReceiver::close() {
    delete m_waiting;
    m_waiting = nullptr;
    if (m_listener) m_listener->close();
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
    if (!m_listener) return;
    // Connections of other users' processes were closed unheard on the way.
    for (bus::SocketHandle socket = m_listener->accept(); socket.isValid(); socket = m_listener->accept()) {
        auto* connection = new Connection(std::move(socket), this);
        const auto read = [this, connection] {
            if (!readClient(connection->descriptor(), connection->received)) {
                connection->readable().setEnabled(false);
                connection->deleteLater();
            }
        };
        connect(&connection->readable(), &QSocketNotifier::activated, connection, read);
        // Bytes that came with the connection are read at once.
        read();
    }
}

bool InstanceReceiver::readClient(int descriptor, std::string& received) {
    const bus::ReadOutcome outcome = bus::readAvailable(descriptor, received);
    if (received.size() < sizeof(quint64)) return outcome != bus::ReadOutcome::Closed;
    QDataStream sizeStream(QByteArray::fromRawData(received.data(), sizeof(quint64)));
    quint64 size = 0;
    sizeStream >> size;
    if (size > largestRequest) return false;
    if (received.size() < sizeof(quint64) + size) return outcome != bus::ReadOutcome::Closed;
    QDataStream stream(QByteArray(received.data() + sizeof(quint64), static_cast<qsizetype>(size)));
    QStringList arguments;
    QString workingFolder, activationToken, id;
    stream >> arguments >> workingFolder >> activationToken;
    if (!stream.atEnd()) stream >> id;
    if (stream.status() != QDataStream::Ok) return false;
    // A start that gave up waiting has told its user the request was not handed over; the
    // answer can't reach it (its end is closed), so the request is left alone.
    if (!bus::sendAnswer(descriptor, "1")) return false;
    take(id, arguments, workingFolder, activationToken);
    return false;
}

}  // namespace quarrix
