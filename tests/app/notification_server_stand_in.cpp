// A stand-in for the desktop's notification server, for the whole-program checks on a private
// session bus: it owns org.freedesktop.Notifications, prints each notification it is asked to
// show, one a line ("notify ID REPLACES SUMMARY | actions: … | sound: …"), and, when started with
// the name of an action and a word, presses that button on the first notification whose summary
// holds the word, as a user would (the program's job then gets the control).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

namespace {

class Server : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    Server(QString press, QString when) : m_press(std::move(press)), m_when(std::move(when)) {}

public slots:
    QStringList GetCapabilities() { return {"actions", "body", "icon-static"}; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = "stand-in";
        version = "1";
        specVersion = "1.2";
        return "stand-in";
    }
    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary, const QString&,
                const QStringList& actions, const QVariantMap& hints, int) {
        const uint id = replacesId != 0 ? replacesId : ++m_last;
        QStringList identifiers;
        for (qsizetype index = 0; index + 1 < actions.size(); index += 2) identifiers << actions[index];
        std::printf("notify %u %u %s | actions: %s | sound: %s\n", id, replacesId, summary.toUtf8().constData(),
                    identifiers.join(',').toUtf8().constData(),
                    hints.value("sound-name").toString().toUtf8().constData());
        std::fflush(stdout);
        if (!m_press.isEmpty() && !m_pressed && summary.contains(m_when)) {
            m_pressed = true;
            QTimer::singleShot(200, this, [this, id] {
                std::printf("pressed %s on %u\n", m_press.toUtf8().constData(), id);
                std::fflush(stdout);
                emit ActionInvoked(id, m_press);
            });
        }
        return id;
    }
    void CloseNotification(uint id) { emit NotificationClosed(id, 3); }

signals:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);

private:
    QString m_press;
    QString m_when;
    bool m_pressed = false;
    uint m_last = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Server server(argc > 2 ? QString::fromUtf8(argv[1]) : QString(), argc > 2 ? QString::fromUtf8(argv[2]) : QString());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return application.exec();
}

#include "notification_server_stand_in.moc"
