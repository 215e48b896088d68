/*
 * Checks that afterFirstFrame holds a callback back until the window has painted, runs it from the
 * event loop when there is no visible window, and drops it once its context object is gone. The
 * tests register a lambda that writes to a local, then turn the event loop with QTest, because
 * neither painting nor the callback can happen without it.
 */
#include "app/first_frame.h"

#include "support/widget_application.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace quarrix {

namespace {

using testing::ensureWidgetApplication;

class CountsPaints : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

}  // namespace

TEST(AfterFirstFrame, RunsOnceTheWindowHasPainted) {
    ensureWidgetApplication();
    CountsPaints window;
    window.resize(240, 120);
    window.show();
    // -1 means not run yet. A callback that came before the first paint would store 0, which ends
    // the wait but fails the last check.
    int paintsWhenRun = -1;
    afterFirstFrame(&window, &window, [&] { paintsWhenRun = window.paints; });
    EXPECT_EQ(paintsWhenRun, -1) << "never in the call itself";
    ASSERT_TRUE(QTest::qWaitFor([&] { return paintsWhenRun >= 0; }, 20'000));
    EXPECT_GE(paintsWhenRun, 1);
}

TEST(AfterFirstFrame, WithoutAWindowOnScreenRunsInTheNextTurnOfTheLoop) {
    ensureWidgetApplication();
    QObject context;
    QWidget hidden;
    for (QWidget* widget : {static_cast<QWidget*>(nullptr), &hidden}) {
        bool ran = false;
        afterFirstFrame(widget, &context, [&] { ran = true; });
        EXPECT_FALSE(ran);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 20'000)) << (widget ? "hidden window" : "no window");
    }
}

TEST(AfterFirstFrame, NothingRunsWhenTheContextIsGone) {
    ensureWidgetApplication();
    CountsPaints window;
    window.show();
    bool ran = false;
    auto context = std::make_unique<QObject>();
    afterFirstFrame(&window, context.get(), [&] { ran = true; });
    context.reset();
    QTest::qWait(200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.paints > 0; }, 20'000));
    QTest::qWait(50);
    EXPECT_FALSE(ran);
}

}  // namespace quarrix
