/*
 * Checks the geometry and font choices behind drawn signatures: strokes become painter paths, an
 * aspect ratio becomes a centred box, that box places the stored points, and typed names become
 * outlines and font sizes. Expected boxes and points are worked out by hand. Results that depend
 * on installed fonts are compared with each other or with the fallback found on the computer.
 */
#include "editor/window/signature_glyphs.h"

#include "editor/window/signature_fonts.h"
#include "look/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace quarrix::editor {
namespace {

TEST(StrokePath, SmoothsThroughMidpointsAndDrawsSinglePointsAsDots) {
    EXPECT_TRUE(strokePath({}).isEmpty());
    EXPECT_TRUE(strokePath({{}}).isEmpty());

    // A path holding just a move has nothing to stroke, so a lone point gets a line a tenth of a
    // unit long, from (10, 20) to (10.1, 20).
    const QPainterPath dot = strokePath({{QPointF(10, 20)}});
    ASSERT_EQ(dot.elementCount(), 2);
    EXPECT_EQ(QPointF(dot.elementAt(1)), QPointF(10.1, 20));

    // Two points: one quadratic curve (controlled by the first point; Qt stores it as a cubic of
    // three elements) to their midpoint, then a straight line to the second.
    const QPainterPath two = strokePath({{QPointF(0, 0), QPointF(10, 4)}});
    // One move, three curve elements and one line make five; element 3 is the curve's end, the
    // midpoint (5, 2).
    ASSERT_EQ(two.elementCount(), 5);
    EXPECT_TRUE(two.elementAt(0).isMoveTo());
    EXPECT_EQ(two.elementAt(1).type, QPainterPath::CurveToElement);
    EXPECT_EQ(QPointF(two.elementAt(3)), QPointF(5, 2));
    EXPECT_TRUE(two.elementAt(two.elementCount() - 1).isLineTo());

    // Each stroke starts a subpath of its own.
    const QPainterPath pair = strokePath({{QPointF(0, 0), QPointF(5, 5)}, {QPointF(20, 0)}});
    int moves = 0;
    for (int index = 0; index < pair.elementCount(); ++index) moves += pair.elementAt(index).isMoveTo();
    EXPECT_EQ(moves, 2);
}

TEST(FittedBox, FitsByWidthOrHeightAndCentres) {
    struct Case {
        const char* name;
        double aspect;
        QRectF rect;
        QRectF expected;
    };
    // Leftover room is split evenly: aspect 4 at width 140 is 35 high, which leaves (58 - 35) / 2
    // = 11.5 above. In the tall box, aspect 0.1 at width 20 would be 200 high, but the limit of 5
    // × 20 = 100 wins, so that box no longer has the signature's own aspect.
    const Case cases[] = {
        {"aspect 4 in a card is as wide as the card", 4, {0, 0, 140, 58}, {0, 11.5, 140, 35}},
        {"aspect 4 in a flat box is as high as the box", 4, {0, 0, 200, 40}, {20, 0, 160, 40}},
        {"very tall in a wide box fits the height", 0.1, {0, 0, 300, 50}, {147.5, 0, 5, 50}},
        {"very tall in a tall box is held to five times its width", 0.1, {0, 0, 20, 500}, {0, 200, 20, 100}},
        {"offset rectangles keep their place", 2, {100, 100, 40, 40}, {100, 110, 40, 20}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QRectF box = fittedBox(test.aspect, test.rect);
        EXPECT_NEAR(box.x(), test.expected.x(), 1e-9);
        EXPECT_NEAR(box.y(), test.expected.y(), 1e-9);
        EXPECT_NEAR(box.width(), test.expected.width(), 1e-9);
        EXPECT_NEAR(box.height(), test.expected.height(), 1e-9);
    }
}

TEST(FittedStrokes, MapsNormalisedPointsYUpIntoTheBox) {
    // A drawing of 400 by 100 gets a 160 × 40 box inside 200 × 40, starting at x = 20, so the
    // stroke runs from (20, 0) to (180, 40).
    Signature signature = *Signature::drawn({{{0, 0}, {400, 100}}});  // aspect 4, y flipped
    const QPainterPath path = fittedStrokes(signature, QRectF(0, 0, 200, 40));
    // The drawing's first point was at the top left of a y-down pad: it stays at the top left.
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(20, 0));
    EXPECT_EQ(QPointF(path.elementAt(path.elementCount() - 1)), QPointF(180, 40));

    signature.strokes.clear();  // nothing to draw is no failure
    EXPECT_TRUE(fittedStrokes(signature, QRectF(0, 0, 200, 40)).isEmpty());
    QImage image(60, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintSignature(painter, signature, QRectF(image.rect()), Qt::black);
    painter.end();
    EXPECT_EQ(image.pixelColor(30, 15).alpha(), 0);
}

TEST(TextOutline, CentresAndShrinksToFitDownToTheFloor) {
    const QFont font = Fonts::system(34);
    EXPECT_TRUE(textOutline(QString(), font, QRectF(0, 0, 100, 50), 0.2).isEmpty());
    const QRectF roomy(0, 0, 1000, 100);
    const QRectF natural = textOutline(QStringLiteral("Ada"), font, roomy, 0.2).boundingRect();
    EXPECT_NEAR(natural.center().x(), 500, 0.5);
    EXPECT_NEAR(natural.center().y(), 50, 0.5);
    EXPECT_LT(natural.width(), 1000);  // never grown

    const QString longName = QStringLiteral("Augusta Ada King, Countess of Lovelace");
    // The name's natural width has to lie between 200 and 1000 for these checks: it then fits the
    // roomy box unscaled, shrinks to 200 by a factor above the 0.2 floor, and would need a factor
    // below that floor to fit 20.
    const QRectF wide = textOutline(longName, font, roomy, 0.2).boundingRect();
    const QRectF squeezed = textOutline(longName, font, QRectF(0, 0, 200, 100), 0.2).boundingRect();
    EXPECT_NEAR(squeezed.width(), 200, 0.5);
    const QRectF floored = textOutline(longName, font, QRectF(0, 0, 20, 100), 0.2).boundingRect();
    EXPECT_NEAR(floored.width(), 0.2 * wide.width(), 0.5);  // overflows rather than vanishing
}

TEST(SignatureFonts, UnknownFontsFallBack) {
    const QString system = QFontInfo(Fonts::system(34)).family();
    // QFont keeps the family that was asked for; QFontInfo resolves it to the one really used,
    // which is what shows a fallback.
    EXPECT_EQ(QFontInfo(scriptFont("SnellRoundhand", 34)).family(), system);
    EXPECT_EQ(scriptFont("SnellRoundhand", 34).pixelSize(), 34);
    const auto& fonts = SignatureFont::all();
    if (fonts.empty()) {
        EXPECT_EQ(QFontInfo(typedSignatureFont("SnellRoundhand", 20)).family(), system);
        GTEST_SKIP() << "no script font installed";
    }
    // A stored font this computer lacks is set in the first installed script font.
    EXPECT_EQ(QFontInfo(typedSignatureFont("SnellRoundhand", 20)).family(),
              QFontInfo(scriptFont(fonts.front().postScriptName, 20)).family());
    for (const SignatureFont& font : fonts) {
        SCOPED_TRACE(font.title.toStdString());
        EXPECT_NE(QFontInfo(scriptFont(font.postScriptName, 28)).family(), system);
    }
}

TEST(SignatureFonts, TypedNamesAreSizedToTheWantedWidthWithinLimits) {
    struct Case {
        const char* name;
        double widthAtHundred, width, expected;
    };
    // The size is 100 × width / widthAtHundred, held between 12 and 96: 160 / 200 gives 80, 160 /
    // 10 would give 1600, and 160 / 5000 would give 3.2. A measured width of 0 counts as 1; the
    // tiny target of 0.5 keeps that result, 50, clear of the cap.
    const Case cases[] = {
        {"200 wide at 100, placed 160 wide", 200, 160, 80},
        {"a very short name is capped", 10, 160, 96},
        {"a very long name is floored", 5000, 160, 12},
        {"nothing measurable is no division by zero", 0, 0.5, 50},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_DOUBLE_EQ(typedSignatureSize(test.widthAtHundred, test.width), test.expected);
    }
    const Signature longer = *Signature::typed("Eleanor Whitfield", "DancingScript");
    const Signature shorter = *Signature::typed("E. W.", "DancingScript");
    // This overload measures the stored name itself, so the longer name must come out smaller for
    // the same width.
    EXPECT_LT(typedSignatureSize(longer, 160), typedSignatureSize(shorter, 160));
}

}  // namespace
}  // namespace quarrix::editor
