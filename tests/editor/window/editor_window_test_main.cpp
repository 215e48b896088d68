// The editor window tests' main: an offscreen application without a session bus (no desktop
// portal answers in the middle of a test), on a screen as large as the one the editor is made
// for. The offscreen platform's own screen is 800 × 800, where every editor window would be
// fitted down to it, as on a small screen, instead of opening at its designed size.
#include <QApplication>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

int main(int argc, char** argv) {
    const auto screen =
        std::filesystem::temp_directory_path() / ("quarrix-editor-screen-" + std::to_string(::getpid()) + ".json");
    std::ofstream(screen) << R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
                             R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screen.c_str());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quarrix-test-bus");
    int result = 0;
    {
        QApplication application(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::filesystem::remove(screen);
    return result;
}
