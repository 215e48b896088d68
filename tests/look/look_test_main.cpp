// Look, tray and pill tests paint real widgets, so they need an application object. They run on
// the offscreen platform, and with no session bus, so that no desktop portal answers in the
// middle of a test: the tests set the desktop's values themselves through
// SystemAppearance::applySetting.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quarrix-test-bus");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
