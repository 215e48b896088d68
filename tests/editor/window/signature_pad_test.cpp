/*
 * Drives the signature pad with mouse events and checks the strokes it records, its hint and its
 * change signal. A press starts a stroke kept in current(), moves extend it, and the release hands
 * it over to strokes() and signals once.
 */
#include "editor/window/signature_pad.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quarrix::editor {
namespace {

// The fixed size of 400 by 180 is the limit that the pinning test expects points to be held to.
struct Pad {
    Pad() {
        pad.resize(400, 180);
        pad.show();
    }
    void press(QPointF at) { QTest::mousePress(&pad, Qt::LeftButton, Qt::NoModifier, at.toPoint()); }
    void move(QPointF at) {
        // QTest::mouseMove carries no button state; a drag needs the pressed button in the event.
        QMouseEvent event(QEvent::MouseMove, at, pad.mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        // sendEvent() delivers at once, so the point is recorded before the next step of the test.
        QCoreApplication::sendEvent(&pad, &event);
    }
    void release(QPointF at) { QTest::mouseRelease(&pad, Qt::LeftButton, Qt::NoModifier, at.toPoint()); }

    SignaturePad pad;
};

TEST(SignaturePad, AClickWithoutMovingRecordsADot) {
    Pad fixture;
    QSignalSpy changes(&fixture.pad, &SignaturePad::strokesChanged);
    fixture.press({50, 60});
    EXPECT_FALSE(fixture.pad.showsHint());  // the first point already hides the hint
    // The stroke under way is not part of strokes() until the button is released.
    EXPECT_TRUE(fixture.pad.strokes().empty());
    fixture.release({50, 60});
    ASSERT_EQ(fixture.pad.strokes().size(), 1u);
    EXPECT_EQ(fixture.pad.strokes()[0], PadStroke({QPointF(50, 60)}));
    EXPECT_TRUE(fixture.pad.current().empty());
    EXPECT_EQ(changes.count(), 1);
}

TEST(SignaturePad, EveryMoveAddsAPointPinnedToThePad) {
    Pad fixture;
    fixture.press({10, 10});
    fixture.move({12, 11});
    fixture.move({12, 11});  // repeats are kept: none are thinned
    fixture.move({-30, 90});
    fixture.move({450, 200});
    fixture.release({450, 200});
    fixture.press({100, 100});
    fixture.move({120, 90});
    fixture.release({120, 90});
    ASSERT_EQ(fixture.pad.strokes().size(), 2u);
    // The press and the four moves give five points; the release adds none, or a sixth would
    // repeat the last. Points outside are clamped per axis: (-30, 90) becomes (0, 90) and (450,
    // 200) becomes (400, 180).
    EXPECT_EQ(fixture.pad.strokes()[0],
              PadStroke({QPointF(10, 10), QPointF(12, 11), QPointF(12, 11), QPointF(0, 90), QPointF(400, 180)}));
    EXPECT_EQ(fixture.pad.strokes()[1].size(), 2u);
}

TEST(SignaturePad, TheHintReturnsOnlyWhenTheOwnerClears) {
    Pad fixture;
    EXPECT_TRUE(fixture.pad.showsHint());
    fixture.press({10, 10});
    fixture.release({10, 10});
    EXPECT_FALSE(fixture.pad.showsHint());
    // The spy starts after the drawing, so it counts just the signals from setStrokes().
    QSignalSpy changes(&fixture.pad, &SignaturePad::strokesChanged);
    fixture.pad.setStrokes({});
    EXPECT_TRUE(fixture.pad.showsHint());
    fixture.pad.setStrokes({});  // quiet when nothing changes
    EXPECT_EQ(changes.count(), 1);
}

TEST(SignaturePad, OtherButtonsDrawNothing) {
    Pad fixture;
    QTest::mouseClick(&fixture.pad, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_TRUE(fixture.pad.strokes().empty());
    EXPECT_TRUE(fixture.pad.showsHint());
}

}  // namespace
}  // namespace quarrix::editor
