// Stands in for the desktop's notification server on a private bus: records every Notify call,
// answers GetCapabilities with what the test says, and sends the server's signals on request.
#pragma once

#include "support/private_bus.h"
#include "support/qt_application.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>
#include <QStringList>
#include <QVariantMap>

#include <utility>
#include <vector>

namespace quarrix::testing {

class FakeNotificationServer : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        uint id = 0;  // what the server answered
    };

    std::vector<Call> calls;
    QStringList capabilityNames = {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("icon-static")};
    // When set, the next Notify presses this button before it answers, so the signal reaches the
    // client ahead of the id it needs to place it.
    QString pressBeforeAnswering;
    // A server that keeps its clients waiting: each Notify is answered this long after it came.
    int answerDelayMs = 0;
    std::vector<uint> closedIds;  // CloseNotification calls, in order

    // Registers on the session bus; false when another owns the name.
    bool publish() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
               bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    void withdraw() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }

    void press(uint id, const QString& action) { emit ActionInvoked(id, action); }
    void close(uint id) { emit NotificationClosed(id, 2); }

public slots:
    QStringList GetCapabilities() { return capabilityNames; }

    uint Notify(const QString&, uint replacesId, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int) {
        const uint id = replacesId != 0 ? replacesId : m_nextId++;
        calls.push_back({replacesId, summary, body, actions, hints, id});
        if (!pressBeforeAnswering.isEmpty()) emit ActionInvoked(id, std::exchange(pressBeforeAnswering, QString()));
        if (answerDelayMs > 0 && calledFromDBus()) {
            setDelayedReply(true);
            QTimer::singleShot(answerDelayMs, this, [reply = message().createReply(id)] {
                QDBusConnection::sessionBus().send(reply);
            });
        }
        return id;
    }

    void CloseNotification(uint id) {
        closedIds.push_back(id);
        emit NotificationClosed(id, 3);
    }

signals:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);

private:
    uint m_nextId = 1;
};

// A private bus with the stand-in server on it, one for the whole test program: Qt keeps its
// first session connection for the life of the process.
struct NotificationBus {
    PrivateBus bus;
    FakeNotificationServer server;
    bool ready = false;

    static NotificationBus& shared() {
        static auto* world = new NotificationBus;
        return *world;
    }

private:
    NotificationBus() {
        if (!bus.isRunning()) return;
        ensureApplication();
        ready = server.publish();
    }
};

}  // namespace quarrix::testing
