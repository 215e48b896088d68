// What the desktop says about how windows should look: whether the user prefers dark, wants less
// motion, or asks for more contrast. Linux has no single API for these, so the values come from
// the desktop portal's settings (the freedesktop colour scheme and GNOME's interface keys, which
// the portal passes through), are cached, and follow the portal's change signal. Reading a value
// never blocks: until the portal answers, the defaults hold (light, animations on, normal
// contrast), and a desktop without a portal keeps them.
//
// For tests and screenshots each value can be pinned by an environment variable, read once when
// the shared instance is made; a pinned value ignores the portal:
//   QUARRIX_COLOR_SCHEME=dark|light   QUARRIX_REDUCE_MOTION=1|0   QUARRIX_HIGH_CONTRAST=1|0
//   QUARRIX_COMPOSITOR=1|0
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

class QDBusVariant;

namespace quarrix {

class SystemAppearance : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool prefersDark READ prefersDark NOTIFY prefersDarkChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool increasedContrast READ increasedContrast NOTIFY increasedContrastChanged)

public:
    // The one instance for the run, made on first use on the main thread.
    static SystemAppearance& shared();

    bool prefersDark() const { return m_prefersDark; }
    bool reduceMotion() const { return m_reduceMotion; }
    bool increasedContrast() const { return m_increasedContrast; }
    // Whether a compositor runs, so a translucent window shows the desktop behind it (always on
    // Wayland; on X11 when a compositing manager owns its selection; never offscreen). Asked of
    // the display once, on first use.
    bool compositorRuns();

    // Takes one setting as the portal reports it (its namespace, key and value). Unknown keys
    // and values of the wrong type are ignored; a value pinned by the environment stays pinned.
    // The portal's answers and change signals arrive here; tests call it directly.
    void applySetting(const QString& group, const QString& key, const QVariant& value);

signals:
    void prefersDarkChanged(bool prefersDark);
    void reduceMotionChanged(bool reduceMotion);
    void increasedContrastChanged(bool increasedContrast);

private slots:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    SystemAppearance();
    void readEnvironment();
    void connectPortal();
    void requestFromPortal(const QString& group, const QString& key);
    void setPrefersDark(bool prefersDark);
    void setReduceMotion(bool reduceMotion);
    void setIncreasedContrast(bool increasedContrast);

    bool m_prefersDark = false;
    bool m_reduceMotion = false;
    bool m_increasedContrast = false;
    bool m_prefersDarkPinned = false;
    bool m_reduceMotionPinned = false;
    bool m_increasedContrastPinned = false;
    std::optional<bool> m_compositorRuns;
};

}  // namespace quarrix
