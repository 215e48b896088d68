// Windows brought on screen: a window left off its screen comes back whole, one larger than its
// screen shrinks to it (but not below its minimum, where its title bar's corner stays on the
// screen), and one already on screen is left where it is. On the test platform's 800 × 800 screen.
#include "look/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace quarrix {

TEST(ScreenFit, BringsAShownWindowWhollyOnItsScreen) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        QRect geometry;
        QSize minimum;
    };
    const Case cases[] = {
        {"on screen stays", {100, 100, 400, 300}, {}},
        {"off the bottom right comes back", {700, 550, 400, 300}, {}},
        {"larger than the screen shrinks", {-100, -50, 1200, 900}, {}},
        {"a minimum larger than the screen keeps the corner", {300, 200, 1000, 900}, {1000, 900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        if (!c.minimum.isEmpty()) window.setMinimumSize(c.minimum);
        window.setGeometry(c.geometry);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect before = window.frameGeometry();
        ScreenFit::bringOnScreen(&window);
        // The platform moves the frame on its next turn.
        const auto fits = [&] {
            const QRect after = window.frameGeometry();
            if (area.contains(before)) return after == before;
            if (!c.minimum.isEmpty()) return window.size() == c.minimum && area.contains(after.topLeft());
            return area.contains(after);
        };
        QTest::qWaitFor(fits, 5000);
        const QRect after = window.frameGeometry();
        EXPECT_TRUE(fits()) << after.x() << "," << after.y() << " " << after.width() << "x" << after.height();
    }
    // The least a window is made, however small its screen, and no larger than it needs.
    QWidget window;
    EXPECT_EQ(ScreenFit::fitted({300, 200}, &window), ScreenFit::leastSize);
    EXPECT_EQ(ScreenFit::fitted({2000, 2000}, &window), area.size() - ScreenFit::frameExtra(&window));
}

}  // namespace quarrix
