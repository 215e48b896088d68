// The desktop's look settings as the portal reports them, and the environment pins for tests.
// This executable pins high contrast on (before the shared instance is made) and leaves the other
// two to the portal's values, so both paths are seen.
#include "platform/desktop/system_appearance.h"

#include <QCoreApplication>
#include <QDBusVariant>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace quarrix {
namespace {

constexpr auto appearance = "org.freedesktop.appearance";
constexpr auto interface = "org.gnome.desktop.interface";
constexpr auto accessibility = "org.gnome.desktop.a11y.interface";

TEST(SystemAppearance, ReadsTheColourSchemeAndAnimationsAsThePortalSendsThem) {
    SystemAppearance& system = SystemAppearance::shared();
    QSignalSpy dark(&system, &SystemAppearance::prefersDarkChanged);
    struct Case {
        const char* name;
        const char* group;
        const char* key;
        QVariant value;
        bool prefersDark;
        bool reduceMotion;
    };
    const Case cases[] = {
        {"prefer dark", appearance, "color-scheme", uint(1), true, false},
        {"no preference", appearance, "color-scheme", uint(0), false, false},
        {"prefer dark, wrapped twice", appearance, "color-scheme",
         QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(uint(1))))), true, false},
        {"prefer light", appearance, "color-scheme", uint(2), false, false},
        {"animations off", interface, "enable-animations", false, false, true},
        {"a text where a switch belongs is ignored", interface, "enable-animations", QString("yes"), false, true},
        {"an unknown key is ignored", interface, "gtk-theme", QString("Adwaita-dark"), false, true},
        {"animations on", interface, "enable-animations", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system.applySetting(c.group, c.key, c.value);
        EXPECT_EQ(system.prefersDark(), c.prefersDark);
        EXPECT_EQ(system.reduceMotion(), c.reduceMotion);
    }
    // Announced on each real change only: dark, light, dark, light.
    EXPECT_EQ(dark.count(), 4);
}

TEST(SystemAppearance, AValuePinnedByTheEnvironmentIgnoresThePortal) {
    SystemAppearance& system = SystemAppearance::shared();
    QSignalSpy contrast(&system, &SystemAppearance::increasedContrastChanged);
    EXPECT_TRUE(system.increasedContrast());
    system.applySetting(accessibility, "high-contrast", false);
    EXPECT_TRUE(system.increasedContrast());
    EXPECT_EQ(contrast.count(), 0);
}

}  // namespace
}  // namespace quarrix

int main(int argc, char** argv) {
    qputenv("QUARRIX_HIGH_CONTRAST", "1");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quarrix-test-bus");
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
