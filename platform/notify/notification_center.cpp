/*
 * Sends posts to the notification server without blocking and keeps one entry per key, with the id
 * the server gave and the picture on show. post hands over to send, the answer reaches sent, and
 * sent passes on the newest post that arrived meanwhile, so a key has one Notify under way at a
 * time; only finishUp goes past that and blocks. The server's signals carry its id, which keyOf
 * turns back into a key. start connects those signals and learns whether bodies need escaping.
 */
#include "platform/notify/notification_center.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace quarrix {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString applicationName = QStringLiteral("Quarrix");
const QString applicationIcon = QStringLiteral("com.velmora.Quarrix");

QDBusMessage call(const QString& method) { return QDBusMessage::createMethodCall(service, path, interface, method); }

void removeImage(const QString& file) {
    if (!file.isEmpty()) QFile::remove(file);
}

QVariantMap hintsOf(const DesktopNotification& notification) {
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), applicationIcon);
    // The specification wants urgency as a byte, hence uchar: an int would travel as another D-Bus
    // type. 0 is low, 1 is normal.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(notification.passive ? 0 : 1));
    if (notification.resident) hints.insert(QStringLiteral("resident"), true);
    if (!notification.imageFile.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(notification.imageFile).toString());
    switch (notification.sound) {
    case DesktopNotification::Sound::None: hints.insert(QStringLiteral("suppress-sound"), true); break;
    case DesktopNotification::Sound::Normal: hints.insert(QStringLiteral("sound-name"), QStringLiteral("complete")); break;
    case DesktopNotification::Sound::Warning:
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("dialog-warning"));
        break;
    }
    return hints;
}

QDBusMessage notifyCall(uint replacesId, const DesktopNotification& notification, bool markup) {
    QStringList actions;
    for (const auto& [identifier, title] : notification.actions) actions << identifier << title;
    // A server that reads markup would take a bare < or & as the start of some, so "a < b" goes
    // out as "a &lt; b"; a server that doesn't would show the escapes themselves.
    const QString body = markup ? notification.body.toHtmlEscaped() : notification.body;
    QDBusMessage notify = call(QStringLiteral("Notify"));
    // Order and types follow Notify's D-Bus signature, so replacesId must stay a uint. An id of 0
    // asks for a new notification, and -1 leaves the time on screen to the server.
    notify << applicationName << replacesId << applicationIcon << notification.summary << body << actions
           << hintsOf(notification) << -1;
    return notify;
}

}  // namespace

NotificationCenter::NotificationCenter(QObject* parent) : QObject(parent) {}

NotificationCenter::~NotificationCenter() {
    // Waiting posts have not been handed to the server, so their pictures can go. Those already
    // handed over are left, as a notification on screen may still use them.
    for (auto& [key, entry] : m_entries) {
        if (entry.waiting) removeImage(entry.waiting->imageFile);
    }
}

void NotificationCenter::start() {
    if (m_started) return;
    // Set before the bus check, so a call without a bus counts too. A second pass would connect
    // the slots again and report a press twice.
    m_started = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Naming the service makes the bus deliver only the signals its owner sends: another client
    // cannot press our buttons by broadcasting a look-alike signal.
    bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));

    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        QDBusPendingReply<QStringList> reply = *finished;
        if (reply.isError()) return;
        const QStringList names = reply.value();
        m_capabilities.actions = names.contains(QStringLiteral("actions"));
        m_capabilities.body = names.contains(QStringLiteral("body"));
        m_capabilities.markup = names.contains(QStringLiteral("body-markup"));
        m_capabilities.images = names.contains(QStringLiteral("icon-static")) || names.contains(QStringLiteral("icon-multi")) ||
                                names.contains(QStringLiteral("body-images"));
        emit capabilitiesChanged();
    });
}

void NotificationCenter::post(DesktopNotification notification) {
    const QString key = notification.key;
    Entry& entry = m_entries[key];
    if (entry.sending) {
        // The server has not told us the id yet: keep only the newest post and send it with the
        // id once it comes, so that it replaces instead of adding a second notification.
        if (entry.waiting) removeImage(entry.waiting->imageFile);
        entry.waiting = std::move(notification);
        return;
    }
    send(key, std::move(notification));
}

void NotificationCenter::send(const QString& key, DesktopNotification notification) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        removeImage(notification.imageFile);
        return;
    }
    Entry& entry = m_entries[key];

    QDBusMessage notify = notifyCall(entry.id, notification, m_capabilities.markup);
    entry.sending = true;
    entry.lastResident = notification.resident;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), this);
    // The answer comes later through the event loop, so key and picture are captured by value: the
    // notification itself is gone by then.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key, image = notification.imageFile](QDBusPendingCallWatcher* finished) { sent(key, finished, image); });
}

void NotificationCenter::sent(const QString& key, QDBusPendingCallWatcher* call, const QString& image) {
    call->deleteLater();
    Entry& entry = m_entries[key];
    entry.sending = false;
    QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        // Only the refused post's picture goes; an earlier notification under this key keeps its
        // id and shownImage.
        removeImage(image);
    } else {
        entry.id = reply.value();
        // A replacement may reuse the file of the one before, and deleting it then would take away
        // the picture now on show.
        if (entry.shownImage != image) removeImage(entry.shownImage);
        entry.shownImage = image;
    }
    std::vector<QString> early;
    // Collects the presses that came before this answer named their id: with id 7 just learnt, (7,
    // "open") moves to early, while (9, "open") stays for another entry's answer.
    std::erase_if(m_earlyActions, [&](const auto& pressed) {
        if (pressed.first != entry.id || entry.id == 0) return false;
        early.push_back(pressed.second);
        return true;
    });
    // With no answer outstanding, no entry can claim what is left.
    if (!anySending()) m_earlyActions.clear();
    if (entry.waiting) {
        DesktopNotification next = std::move(*entry.waiting);
        entry.waiting.reset();
        send(key, std::move(next));
    }
    // Emitted last and from a local list: a slot may call post again, and by now the entry and
    // m_earlyActions are settled.
    for (const QString& action : early) emit actionInvoked(key, action);
}

std::optional<QString> NotificationCenter::keyOf(uint id) const {
    // 0 marks an entry without a notification, so matching it would pick an arbitrary one of
    // those.
    if (id == 0) return std::nullopt;
    for (const auto& [key, entry] : m_entries)
        if (entry.id == id) return key;
    return std::nullopt;
}

bool NotificationCenter::isDelivering() const {
    for (const auto& [key, entry] : m_entries)
        if (entry.sending || entry.waiting) return true;
    return false;
}

void NotificationCenter::finishUp(int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    for (auto& [key, entry] : m_entries) {
        if (entry.id == 0) continue;  // the server has not named it yet: nothing to address
        if (entry.waiting) {
            DesktopNotification last = std::move(*entry.waiting);
            entry.waiting.reset();
            // The close below must go by the post just sent, not by the one it replaced.
            entry.lastResident = last.resident;
            bus.call(notifyCall(entry.id, last, m_capabilities.markup), QDBus::Block, timeoutMs);
            // Its picture stays: the server may still be about to read it.
        }
        if (entry.lastResident) {
            QDBusMessage close = call(QStringLiteral("CloseNotification"));
            close << entry.id;
            bus.call(close, QDBus::Block, timeoutMs);
            entry.lastResident = false;
        }
    }
}

bool NotificationCenter::anySending() const {
    for (const auto& [key, entry] : m_entries)
        if (entry.sending) return true;
    return false;
}

void NotificationCenter::onActionInvoked(uint id, const QString& action) {
    // An id that no entry knows may belong to a Notify still unanswered, so the press is kept for
    // sent to hand on. At most 16 are held; with nothing under way the press has no entry to wait
    // for and is dropped.
    if (const auto key = keyOf(id)) {
        emit actionInvoked(*key, action);
    } else if (id != 0 && anySending() && m_earlyActions.size() < 16) {
        m_earlyActions.emplace_back(id, action);
    }
}

void NotificationCenter::onClosed(uint id, uint) {
    const auto key = keyOf(id);
    if (!key) return;
    Entry& entry = m_entries[*key];
    removeImage(entry.shownImage);
    entry.shownImage.clear();
    entry.id = 0;  // a later post under this key shows a new notification
    // An entry with a call under way or a post waiting must stay, because its state is still
    // needed. key is a copy, so it outlives the erase for the signal below.
    if (!entry.sending && !entry.waiting) m_entries.erase(*key);
    emit closed(*key);
}

}  // namespace quarrix
