// A window's input region and first background as the X server applies them, on a private X
// server at twice the scale: regions are given in the window's own coordinates and must land on
// the server's pixels. No window manager runs, so windows sit exactly where they are put.
#include "platform/desktop/native_window.h"

#include "support/private_display.h"
#include "support/qt_application.h"

#include <QColor>
#include <QGuiApplication>
#include <QRegion>
#include <QWindow>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace quarrix {

namespace {

using testing::PrivateDisplay;
using testing::pumpUntil;

// The display and the application on it, made once: a process has one Qt application.
bool startApplication() {
    static const PrivateDisplay display("640x480x24");
    if (display.name().empty()) return false;
    if (!QCoreApplication::instance()) {
        qputenv("DISPLAY", display.name().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("QT_SCALE_FACTOR", "2");
        static int argc = 1;
        static char name[] = "native-window-tests";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
    }
    return true;
}

xcb_connection_t* connection() {
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t rootWindow() { return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root; }

// Moves the pointer to (x, y) of the screen, in the server's pixels, and gives the top-level
// window the server reports under it (none over the bare root window).
xcb_window_t windowUnderPointer(int x, int y) {
    xcb_warp_pointer(connection(), XCB_NONE, rootWindow(), 0, 0, 0, 0, int16_t(x), int16_t(y));
    const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
        xcb_query_pointer_reply(connection(), xcb_query_pointer(connection(), rootWindow()), nullptr), &std::free);
    return pointer ? pointer->child : XCB_NONE;
}

// The colour of one pixel of `window`, as the server holds it.
QColor pixel(xcb_window_t window, int x, int y) {
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(connection(),
                            xcb_get_image(connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(x), int16_t(y), 1, 1,
                                          ~0u),
                            nullptr),
        &std::free);
    if (!image || xcb_get_image_data_length(image.get()) < 4) return {};
    const uint8_t* bytes = xcb_get_image_data(image.get());  // blue, green, red, unused
    return QColor(bytes[2], bytes[1], bytes[0]);
}

}  // namespace

// A 100 × 60 window at (10, 10), that is 200 × 120 pixels at (20, 20) on the server.
TEST(NativeWindow, ClicksReachTheWindowOnlyWithinItsInputRegion) {
    if (!startApplication()) GTEST_SKIP() << "needs Xvfb and xdotool";
    QWindow window;
    window.setFlags(Qt::FramelessWindowHint);
    window.setGeometry(10, 10, 100, 60);
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return window.isExposed(); }));
    const auto id = xcb_window_t(window.winId());

    struct Case {
        const char* name;
        QRegion region;
        QPoint point;  // on the server, in its pixels
        bool takesIt;
    };
    const QRegion leftPart(0, 0, 40, 60);  // x 20…100 on the server
    const Case cases[] = {
        {"the whole window", QRegion(0, 0, 100, 60), {180, 120}, true},
        {"inside the region", leftPart, {90, 130}, true},
        {"in the window, outside the region", leftPart, {110, 130}, false},
        {"an empty region lets every click through", QRegion(), {50, 50}, false},
        {"a region set again after an empty one", leftPart, {50, 50}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NativeWindow::setInputRegion(&window, c.region);
        EXPECT_EQ(windowUnderPointer(c.point.x(), c.point.y()) == id, c.takesIt);
    }
    // Growing the window keeps the region as it was set: its owner sets it again.
    NativeWindow::setInputRegion(&window, leftPart);
    window.resize(160, 60);  // sent before the pointer's moves on the same connection
    EXPECT_NE(windowUnderPointer(250, 50), id);
    NativeWindow::setInputRegion(&window, QRegion(0, 0, 160, 60));
    EXPECT_EQ(windowUnderPointer(250, 50), id);
}

// The colour is on screen the moment the window is mapped, before the program draws anything
// (this window never draws; nothing of the event loop runs between the show and the reading).
TEST(NativeWindow, TheBackgroundColourFillsTheWindowBeforeItsFirstFrame) {
    if (!startApplication()) GTEST_SKIP() << "needs Xvfb and xdotool";
    QWindow window;
    window.setFlags(Qt::FramelessWindowHint);
    window.setGeometry(150, 20, 60, 40);
    window.create();
    const QColor colour(30, 120, 200);
    NativeWindow::setBackgroundColor(&window, colour);
    window.show();
    EXPECT_EQ(pixel(xcb_window_t(window.winId()), 10, 10), colour);
    EXPECT_EQ(pixel(xcb_window_t(window.winId()), 119, 79), colour) << "the far corner, in the server's pixels";
}

}  // namespace quarrix
