#include "app/instance_channel.h"

#include "app/hand_over.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <sys/stat.h>
#include <unistd.h>

namespace quarrix {

namespace {

bool hasSessionBus(const QDBusConnection& bus) { return bus.isConnected() && bus.interface(); }

}  // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() {
    if (m_server) m_server->close();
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
    // The runtime folder may be missing when the session gave none; make it private to this user.
    ::mkdir(instanceRuntimeFolder().c_str(), 0700);
    m_lock = std::make_unique<QLockFile>(instanceLockPath());
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) return false;
    // The lock is ours, so a socket file still there is left over from a copy that crashed.
    QLocalServer::removeServer(instanceSocketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(instanceSocketPath())) return false;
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

bool InstanceChannel::handOver(const QStringList& arguments, const QString& workingFolder,
                               const QString& activationToken) {
    HandOverRequest request{{}, workingFolder.toStdString(), activationToken.toStdString()};
    for (const QString& argument : arguments) request.arguments.push_back(argument.toStdString());
    return quarrix::handOver(request);
}

QString instanceSocketPath() { return QString::fromStdString(instanceSocketFile()); }
QString instanceLockPath() { return QString::fromStdString(instanceLockFile()); }

QStringList forwardedArguments(int argc, char** argv) {
    QStringList arguments;
    for (int index = 1; index < argc; ++index) arguments << QString::fromStdString(argv[index]);
    return arguments;
}

QString activationToken() { return QString::fromStdString(launcherActivationToken()); }

}  // namespace quarrix
