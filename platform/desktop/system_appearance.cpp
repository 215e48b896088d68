/*
 * Holds appearance choices (dark colours, reduced motion, higher contrast), signals when one
 * changes, and answers whether windows are composited. Construction reads the environment first,
 * because a setting pinned there must win over the desktop portal, whose answers come later
 * through the event loop. Portal replies and change signals meet in applySetting, which filters
 * them by group and key and calls a setter. compositorRuns stands apart: it looks when first
 * called and keeps that answer, so a compositor started or stopped later is not noticed.
 */
#include "platform/desktop/system_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <cstdlib>

#include <optional>

namespace quarrix {
namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop";
constexpr auto portalPath = "/org/freedesktop/portal/desktop";
constexpr auto settingsInterface = "org.freedesktop.portal.Settings";

constexpr auto appearanceGroup = "org.freedesktop.appearance";
constexpr auto colorSchemeKey = "color-scheme";
constexpr auto interfaceGroup = "org.gnome.desktop.interface";
constexpr auto animationsKey = "enable-animations";
constexpr auto accessibilityGroup = "org.gnome.desktop.a11y.interface";
constexpr auto highContrastKey = "high-contrast";

// The portal's Read wraps the value in a second variant (older portals) or hands it plain.
QVariant unwrap(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// "1", "true", "on" pin a switch on; "0", "false", "off" pin it off; anything else pins nothing.
std::optional<bool> switchFromEnvironment(const char* name) {
    // Case and outer spaces do not matter, and "yes" and "no" count as well; an unset variable
    // reads as empty text and pins nothing.
    const QString text = qEnvironmentVariable(name).trimmed().toLower();
    if (text == "1" || text == "true" || text == "on" || text == "yes") return true;
    if (text == "0" || text == "false" || text == "off" || text == "no") return false;
    return std::nullopt;
}

}  // namespace

SystemAppearance& SystemAppearance::shared() {
    static SystemAppearance* instance = new SystemAppearance;  // lives for the whole run
    return *instance;
}

SystemAppearance::SystemAppearance() {
    readEnvironment();
    connectPortal();
}

bool SystemAppearance::compositorRuns() {
    if (m_compositorRuns) return *m_compositorRuns;
    bool runs = false;
    // The override comes before the platform tests: QUARRIX_COMPOSITOR=0 gives false even on
    // Wayland.
    if (const auto pinned = switchFromEnvironment("QUARRIX_COMPOSITOR")) {
        runs = *pinned;
    } else if (QGuiApplication::platformName() == "wayland") {
        runs = true;
    } else if (auto* x11 = QGuiApplication::platformName() == "xcb"
                               ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                               : nullptr;
               x11 && x11->connection()) {
        // A compositing manager owns the selection _NET_WM_CM_S<screen>; the first screen is the
        // one windows open on. (Other platforms may answer for X11 too, without a connection.)
        xcb_connection_t* connection = x11->connection();
        const QByteArray name = "_NET_WM_CM_S0";
        // The argument 1 is only_if_exists: the server does not create the name, and an atom of
        // none means that no client has used it, so the selection can have no owner.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
            runs = owner && owner->owner != XCB_NONE;
            free(owner);
        }
        free(atom);
    }
    m_compositorRuns = runs;
    return runs;
}

void SystemAppearance::readEnvironment() {
    // Other text, such as "auto", leaves the scheme unpinned and the portal in charge. Members are
    // written directly, without the setters, as nothing can be connected to the signals during
    // construction.
    const QString scheme = qEnvironmentVariable("QUARRIX_COLOR_SCHEME").trimmed().toLower();
    if (scheme == "dark" || scheme == "light") {
        m_prefersDark = scheme == "dark";
        m_prefersDarkPinned = true;
    }
    if (const auto reduce = switchFromEnvironment("QUARRIX_REDUCE_MOTION")) {
        m_reduceMotion = *reduce;
        m_reduceMotionPinned = true;
    }
    if (const auto contrast = switchFromEnvironment("QUARRIX_HIGH_CONTRAST")) {
        m_increasedContrast = *contrast;
        m_increasedContrastPinned = true;
    }
}

void SystemAppearance::connectPortal() {
    if (m_prefersDarkPinned && m_reduceMotionPinned && m_increasedContrastPinned) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribing before the reads closes the gap in which a change could slip by between a reply
    // and the subscription. The signal covers the portal's other settings too; applySetting drops
    // those.
    bus.connect(portalService, portalPath, settingsInterface, "SettingChanged", this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    requestFromPortal(appearanceGroup, colorSchemeKey);
    requestFromPortal(interfaceGroup, animationsKey);
    requestFromPortal(accessibilityGroup, highContrastKey);
}

void SystemAppearance::requestFromPortal(const QString& group, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, "Read");
    call << group << key;
    // The call gives up after 2000 ms, which counts as an error below. `this` as parent and
    // context keeps the callback from running on a destroyed object.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        watcher->deleteLater();
        const QDBusPendingReply<QVariant> reply = *watcher;
        // No portal, or a portal that doesn't know the key: the default stays.
        if (reply.isError()) return;
        applySetting(group, key, reply.value());
    });
}

void SystemAppearance::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    applySetting(group, key, value.variant());
}

void SystemAppearance::applySetting(const QString& group, const QString& key, const QVariant& rawValue) {
    const QVariant value = unwrap(rawValue);
    if (group == appearanceGroup && key == colorSchemeKey) {
        // 0 no preference, 1 prefer dark, 2 prefer light.
        bool isNumber = false;
        const uint scheme = value.toUInt(&isNumber);
        // Values 0 and 2 both give false, so "no preference" ends as not dark.
        if (isNumber && !m_prefersDarkPinned) setPrefersDark(scheme == 1);
    } else if (group == interfaceGroup && key == animationsKey) {
        // The portal's switch has the opposite sense: animations false means reduce motion true. A
        // value that is not a bool is ignored rather than converted, since toBool would read text
        // such as "no" as true.
        if (value.userType() == QMetaType::Bool && !m_reduceMotionPinned) setReduceMotion(!value.toBool());
    } else if (group == accessibilityGroup && key == highContrastKey) {
        if (value.userType() == QMetaType::Bool && !m_increasedContrastPinned) setIncreasedContrast(value.toBool());
    }
}

void SystemAppearance::setPrefersDark(bool prefersDark) {
    // An equal value emits nothing, so a reply that confirms the current state is silent. The
    // member is set before the signal, so a slot that reads it gets the new value; the two setters
    // below follow the same rule.
    if (prefersDark == m_prefersDark) return;
    m_prefersDark = prefersDark;
    emit prefersDarkChanged(prefersDark);
}

void SystemAppearance::setReduceMotion(bool reduceMotion) {
    if (reduceMotion == m_reduceMotion) return;
    m_reduceMotion = reduceMotion;
    emit reduceMotionChanged(reduceMotion);
}

void SystemAppearance::setIncreasedContrast(bool increasedContrast) {
    if (increasedContrast == m_increasedContrast) return;
    m_increasedContrast = increasedContrast;
    emit increasedContrastChanged(increasedContrast);
}

}  // namespace quarrix
