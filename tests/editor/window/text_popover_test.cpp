/*
 * Opens the text popover over a plain view, types into it and checks which signal or completion
 * follows. Confirming hands over trimmed text, Escape cancels, and a click outside closes it
 * without either signal. The last test covers the placement functions, which work on rectangles
 * alone: popoverAnchor() turns the request into a rectangle inside the view, and popoverPosition()
 * finds a place on the screen next to an anchor.
 */
#include "editor/window/text_popover.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quarrix::editor {
namespace {

// Shows a view and opens a popover anchored to the point (300, 200). The popover deletes itself
// some time after closing, so the QPointer may turn null, and field() may be called only while it
// is alive.
struct Popover {
    Popover(const QString& initial = QString()) {
        view.resize(600, 400);
        view.show();
        popover = new TextPopover(TextRequests::addText, initial, &view);
        popover->popup(&view, QRectF(300, 200, 0, 0));
    }
    QPlainTextEdit* field() const { return popover->field(); }

    QWidget view;
    QPointer<TextPopover> popover;
};

TEST(TextPopover, OpensFocusedWithTheInitialText) {
    Popover fixture(QStringLiteral("Total due"));
    ASSERT_TRUE(fixture.popover->isVisible());
    EXPECT_EQ(fixture.field()->toPlainText(), QStringLiteral("Total due"));
    // Nothing has clicked the field, so popup() itself must have given it the focus.
    EXPECT_TRUE(fixture.field()->hasFocus());
    fixture.popover->close();
}

TEST(TextPopover, ReturnAddsALineAndCtrlReturnAddsTheTrimmedText) {
    Popover fixture;
    QSignalSpy done(fixture.popover.data(), &TextPopover::done);
    QTest::keyClicks(fixture.field(), QStringLiteral("  Paid in full"));
    QTest::keyClick(fixture.field(), Qt::Key_Return);
    QTest::keyClicks(fixture.field(), QStringLiteral("with thanks"));
    QTest::keyClick(fixture.field(), Qt::Key_Return);
    EXPECT_EQ(done.count(), 0);
    QTest::keyClick(fixture.field(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(done.count(), 1);
    // The field holds two leading spaces and a final line break, and both are trimmed; the break
    // between the two lines stays.
    EXPECT_EQ(done[0][0].toString(), QStringLiteral("Paid in full\nwith thanks"));
    // The popover may already be deleted at this point, so the pointer is tested before it is
    // used.
    EXPECT_FALSE(fixture.popover && fixture.popover->isVisible());  // closed before handing over
}

TEST(TextPopover, OnlySpacesConfirmAsEmptyText) {
    Popover fixture;
    QSignalSpy done(fixture.popover.data(), &TextPopover::done);
    QTest::keyClicks(fixture.field(), QStringLiteral("   "));
    QTest::keyClick(fixture.field(), Qt::Key_Return);
    QTest::keyClick(fixture.field(), Qt::Key_Enter, Qt::ControlModifier);  // the keypad's Enter too
    ASSERT_EQ(done.count(), 1);
    // Three spaces and a line break trim to nothing, yet done is still sent: an empty text is an
    // answer and not a cancel.
    EXPECT_EQ(done[0][0].toString(), QString());
}

TEST(TextPopover, EscapeCancelsAndAClickOutsideSaysNothing) {
    {
        Popover fixture(QStringLiteral("draft"));
        QSignalSpy done(fixture.popover.data(), &TextPopover::done);
        QSignalSpy cancelled(fixture.popover.data(), &TextPopover::cancelled);
        QTest::keyClick(fixture.field(), Qt::Key_Escape);
        EXPECT_EQ(cancelled.count(), 1);
        EXPECT_EQ(done.count(), 0);
        EXPECT_FALSE(fixture.popover && fixture.popover->isVisible());
    }
    {
        Popover fixture(QStringLiteral("draft"));
        QSignalSpy done(fixture.popover.data(), &TextPopover::done);
        QSignalSpy cancelled(fixture.popover.data(), &TextPopover::cancelled);
        // Through the window system, as a real click arrives, so the open popup sees it first.
        QTest::mouseClick(fixture.view.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 380));
        EXPECT_FALSE(fixture.popover && fixture.popover->isVisible());
        // The sum is zero only if neither signal was sent.
        EXPECT_EQ(done.count() + cancelled.count(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(fixture.popover.isNull());
    }
}

TEST(TextPopover, PromptHandsTheTextToItsCompletion) {
    QWidget view;
    view.resize(600, 400);
    view.show();
    QStringList results;
    TextPopover* popover = TextPopover::prompt(&view, QRectF(10, 10, 0, 0), TextRequests::editTextBox,
                                               QStringLiteral("Old"), [&](const QString& text) { results << text; });
    popover->field()->selectAll();
    QTest::keyClicks(popover->field(), QStringLiteral("New"));
    QTest::keyClick(popover->field(), Qt::Key_Return);
    popover->confirm();
    // The popover deletes itself through a deferred event and none is delivered between these
    // calls, so the object still exists for the second one.
    popover->confirm();  // at most once
    EXPECT_EQ(results, QStringList({QStringLiteral("New")}));
}

TEST(PopoverPlacement, AnchorsClipToTheViewOrShrinkToAPoint) {
    const QRectF view(0, 0, 400, 300);
    EXPECT_EQ(popoverAnchor(QRectF(100, 100, 50, 20), view), QRectF(100, 100, 50, 20));
    // Only 20 units remain to the right of 380 and below 280, so the anchor is cut to 20 × 20. The
    // next-to-last case lies wholly outside and shrinks to its own centre: 500 + 20 and 500 + 10.
    EXPECT_EQ(popoverAnchor(QRectF(380, 280, 50, 50), view), QRectF(380, 280, 20, 20));
    EXPECT_EQ(popoverAnchor(QRectF(120, 80, 0, 0), view), QRectF(120, 80, 1, 1));        // a point request
    EXPECT_EQ(popoverAnchor(QRectF(500, 500, 40, 20), view), QRectF(520, 510, 1, 1));   // wholly outside

    const QRect screen(0, 0, 1000, 800);
    const QSize size(330, 180);
    // Centred on the anchor, x is 500 - 330 / 2 = 335. Above it with a gap of 6, y is 400 - 180 -
    // 6 = 214. An anchor at y = 50 leaves too little room, so the popover goes below: 50 + 1 + 6 =
    // 57.
    EXPECT_EQ(popoverPosition(QRect(500, 400, 1, 1), size, screen), QPoint(335, 214));  // above
    EXPECT_EQ(popoverPosition(QRect(500, 50, 1, 1), size, screen), QPoint(335, 57));    // no room: below
    EXPECT_EQ(popoverPosition(QRect(5, 400, 1, 1), size, screen), QPoint(0, 214));      // kept on screen
    // Centring would give x = 830, but the right edge of the screen allows at most 1000 - 330 =
    // 670.
    EXPECT_EQ(popoverPosition(QRect(995, 400, 1, 1), size, screen), QPoint(670, 214));
}

}  // namespace
}  // namespace quarrix::editor
