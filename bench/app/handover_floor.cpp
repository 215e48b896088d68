// The least a Qt program can do to hand a request over on the session bus: a QCoreApplication,
// a connection of its own, the same Handle call as a later start of quarrix, and nothing else.
// bench/app/startup.sh times it beside the real hand-over, as the floor that QtCore and QtDBus
// set.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QString name = QStringLiteral("handover-floor");
    bool isAnswered = false;
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
        QDBusMessage call = QDBusMessage::createMethodCall("com.velmora.Quarrix", "/com/velmora/Quarrix",
                                                           "com.velmora.Quarrix", "Handle");
        call.setAutoStartService(false);
        call << QStringList{QStringLiteral("--toggle-pause")} << QStringLiteral("/") << QString();
        isAnswered = bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    }
    QDBusConnection::disconnectFromBus(name);
    return isAnswered ? 0 : 1;
}
