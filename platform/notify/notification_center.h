// Desktop notifications through the session's notification server
// (org.freedesktop.Notifications). Each notification has a key of the caller's choosing; posting
// again under the same key replaces the one shown (the server's replaces_id), so a job keeps one
// notification from start to end. Buttons come back as actionInvoked with the key and the
// button's identifier; "default" is a plain click on the notification.
//
// Pictures are files. The center owns every picture file handed to it and deletes it once no
// notification shows it any more: when a replacement has been shown or the notification closed.
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QDBusPendingCallWatcher;

namespace quarrix {

struct DesktopNotification {
    enum class Sound { None, Normal, Warning };

    QString key;
    QString summary;
    QString body;  // plain text; escaped here when the server reads markup
    QList<QPair<QString, QString>> actions;  // identifier and button title, in button order
    QString imageFile;                       // a PNG the center then owns; empty for none
    Sound sound = Sound::None;
    bool passive = false;   // an update that should not pop up again
    bool resident = false;  // stays when a button is pressed (the caller replaces it)
};

class NotificationCenter : public QObject {
    Q_OBJECT

public:
    // What the server said it can show. Until it answers, a server with everything is assumed.
    struct Capabilities {
        bool actions = true;
        bool body = true;
        bool markup = false;
        bool images = true;
    };

    explicit NotificationCenter(QObject* parent = nullptr);
    ~NotificationCenter() override;

    // Listens for the server's signals and asks what it can show. Call once, with the session
    // bus in place; without a bus nothing is ever shown and posting only deletes pictures.
    void start();
    const Capabilities& capabilities() const { return m_capabilities; }

    void post(DesktopNotification notification);

    // Whether a post has not reached the server yet: its Notify is unanswered, or it waits for
    // an earlier one of its key.
    bool isDelivering() const;
    // For a program on its way out that cannot wait for slow answers any longer: a post still
    // waiting goes out now when the server already named its notification (the server takes
    // calls in order, so it still replaces the one before), and a resident notification left on
    // screen is closed, so no buttons outlive the program. Each call waits at most `timeout`.
    void finishUp(int timeoutMs);

signals:
    void actionInvoked(const QString& key, const QString& action);
    void closed(const QString& key);
    void capabilitiesChanged();

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    struct Entry {
        uint id = 0;
        bool sending = false;  // a Notify call is on its way; later posts wait for its id
        std::optional<DesktopNotification> waiting;
        QString shownImage;
        bool lastResident = false;  // the newest notification handed to the server is resident
    };

    void send(const QString& key, DesktopNotification notification);
    void sent(const QString& key, QDBusPendingCallWatcher* call, const QString& image);
    std::optional<QString> keyOf(uint id) const;
    bool anySending() const;

    Capabilities m_capabilities;
    std::map<QString, Entry> m_entries;
    // Button presses whose id no entry knows yet: the server's signal can overtake its own
    // answer to Notify on our side of the bus, so they wait for the answer that names the id.
    std::vector<std::pair<uint, QString>> m_earlyActions;
    bool m_started = false;
};

}  // namespace quarrix
