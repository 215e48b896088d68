// The text popover and the signature sheet (saved signatures, drawing, typing, and the delete
// question) in a light and a dark theme, saved as PNGs in the build folder (gallery/) for people
// to look at.
#include "editor/window/signature_sheet.h"
#include "editor/window/signature_pad.h"
#include "editor/window/text_popover.h"

#include "look/alert.h"
#include "look/theme_center.h"
#include "support/every_look.h"
#include "support/qt_application.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>

#include <cmath>

#include <gtest/gtest.h>

namespace quarrix::editor {
namespace {

QString galleryFile(const QString& name) {
    // Creating a path that already exists succeeds, so each picture can ask for the folder without
    // checking first.
    QDir().mkpath(QUARRIX_GALLERY_DIR);
    // The folder macro is joined to the text at compile time, so it must be a string literal. The
    // name "classic-light-text-popover" gives "editor-classic-light-text-popover.png" in that
    // folder.
    return QStringLiteral(QUARRIX_GALLERY_DIR "/editor-%1.png").arg(name);
}

void save(QWidget& widget, const QString& name) {
    testing::settle(60);
    widget.grab().save(galleryFile(name));
}

// A handwritten-looking name in pad coordinates: a tall capital loop, a run of joined loops that
// shrink towards the end, and a swinging underline.
PadStrokes handwriting(qreal left, qreal baseline) {
    constexpr qreal pi = 3.14159265358979;
    PadStrokes strokes;
    PadStroke capital;
    // One full turn that does not close: the drift terms move the end 12 to the left of the start
    // and 16 below it, since y grows downwards in the pad.
    for (int step = 0; step <= 40; ++step) {
        const qreal t = step / 40.0 * 2 * pi;
        capital.emplace_back(left + 18 + 16 * std::sin(t) - 6 * t / pi, baseline - 30 - 30 * std::cos(t) + 8 * t / pi);
    }
    strokes.push_back(capital);
    PadStroke word;
    // Nine times pi makes four and a half turns. Where cos(t) is near 1, at the foot of a letter,
    // the sine term moves the pen left faster than 7.5 * t moves it right, and this makes the
    // strokes cross into loops. Letter heights stay between 8 and 36.
    for (int step = 0; step <= 160; ++step) {
        const qreal t = step / 160.0 * 9 * pi;
        const qreal height = 22 + 14 * std::sin(t / 9 * pi + 0.4);
        word.emplace_back(left + 30 + 7.5 * t - 13 * std::sin(t), baseline - 10 - height * (1 - std::cos(t)) / 2);
    }
    strokes.push_back(word);
    PadStroke underline;
    // Starts 10 below the baseline, sags to about 14.5 below it halfway, and ends 4 above it.
    for (int step = 0; step <= 30; ++step) {
        const qreal t = step / 30.0;
        underline.emplace_back(left + 10 + 260 * t, baseline + 10 + 8 * std::sin(t * pi) - 14 * t * t);
    }
    strokes.push_back(underline);
    // A stroke of a single point, which makes a dot above the end of the word.
    strokes.push_back({QPointF(left + 232, baseline - 44)});
    return strokes;
}

// The popover as it sits over a page: an invoice line drawn behind it.
void savePopover(const QString& name) {
    QWidget view;
    view.resize(520, 300);
    view.show();
    // The view owns the popover as its parent, so nothing here deletes it.
    auto* popover = new TextPopover(TextRequests::addText, QString(), &view);
    // An empty rectangle anchors the popover to a point, as a click on the page does.
    popover->popup(&view, QRectF(260, 240, 0, 0));
    QTest::keyClicks(popover->field(), QStringLiteral("Paid in full, 12 March"));
    // Return alone breaks the line and the entry goes on; it takes Control with Return to finish
    // it.
    QTest::keyClick(popover->field(), Qt::Key_Return);
    QTest::keyClicks(popover->field(), QStringLiteral("Thank you!"));
    testing::settle(60);
    const QPixmap content = popover->grab();
    QImage page(560, 320, QImage::Format_ARGB32_Premultiplied);
    page.fill(QColor(236, 236, 240));
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(30, 0, 500, 320), Qt::white);
    painter.setPen(QColor(60, 60, 70));
    painter.setFont(QFont(QStringLiteral("DejaVu Serif"), 11));
    for (int line = 0; line < 10; ++line)
        painter.drawText(QPointF(60, 40 + 26 * line), QStringLiteral("Item %1 · consulting hours · 4 × 120.00").arg(line + 1));
    // A grab is a full rectangle. Where the popover has a mask, clipping to it, moved by the same
    // 20 pixels as the picture, keeps the area outside its shape from covering the invoice lines.
    painter.setClipRegion(popover->mask().isEmpty() ? QRegion(content.rect()) : popover->mask().translated(20, 20));
    painter.drawPixmap(20, 20, content);
    painter.end();
    page.save(galleryFile(name));
    popover->close();
}

TEST(EditorSheetsGallery, PopoverAndSignatureSheetInTwoThemes) {
    const std::pair<AppTheme, AppAppearance> looks[] = {{AppTheme::Classic, AppAppearance::Light},
                                                        {AppTheme::Espresso, AppAppearance::Dark}};
    for (const auto& [theme, appearance] : looks) {
        ThemeCenter::shared().apply(theme, appearance);
        // Everything but Classic gets the Espresso prefix, so a third look needs a prefix of its
        // own or its pictures would overwrite those.
        const QString prefix = theme == AppTheme::Classic ? QStringLiteral("classic-light-") : QStringLiteral("espresso-dark-");
        savePopover(prefix + QStringLiteral("text-popover"));

        SignatureLibrary library(std::nullopt);
        // The offsets passed to handwriting do not matter here, because a drawn signature is
        // normalised to its own box. They do matter below, where the strokes go straight into the
        // pad.
        library.add(*Signature::drawn(toModelStrokes(handwriting(20, 90))));
        // Without signature fonts the library holds just the drawing, and the pictures are still
        // made.
        if (!SignatureFont::all().empty()) {
            const auto& fonts = SignatureFont::all();
            // Takes the third font, or the last if there are fewer: with two fonts the index is
            // min(2, 1) = 1. The check for an empty list above keeps size() - 1 from wrapping
            // round.
            library.add(*Signature::typed("Eleanor Whitfield", fonts[std::min<size_t>(2, fonts.size() - 1)].postScriptName));
            library.add(*Signature::typed("E. Whitfield", fonts.front().postScriptName));
        }
        // New signatures go to the front, so the last one is the drawing, which was added first.
        const Signature selected = library.signatures().back();
        {
            SignatureSheet sheet(library, selected);
            sheet.show();
            save(sheet, prefix + QStringLiteral("signatures-saved"));
        }
        {
            SignatureSheetSetup creating;
            // Opens the sheet on making a new signature although the library already has some.
            creating.creating = true;
            SignatureSheet sheet(library, selected, creating);
            sheet.show();
            sheet.pad()->setStrokes(handwriting(90, 120));
            save(sheet, prefix + QStringLiteral("signatures-draw"));
            sheet.setMethod(SignatureMethod::Type);
            QTest::keyClicks(sheet.nameField(), QStringLiteral("Eleanor Whitfield"));
            save(sheet, prefix + QStringLiteral("signatures-type"));
        }
        {
            SignatureLibrary empty(std::nullopt);
            SignatureSheet sheet(empty, std::nullopt);
            sheet.show();
            save(sheet, prefix + QStringLiteral("signatures-empty"));
        }
    }
    // The theme center is shared by the whole process, so the theme is put back for the tests that
    // run afterwards.
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

TEST(EditorSheetsGallery, SignatureRemovalQuestionInEveryLook) {
    SignatureLibrary library(std::nullopt);
    library.add(*Signature::drawn(toModelStrokes(handwriting(20, 90))));
    for (const testing::Look& look : testing::everyLook()) {
        ThemeCenter::shared().apply(look.theme, look.appearance);
        SignatureSheet sheet(library, std::nullopt);
        sheet.show();
        sheet.confirmDelete(library.signatures().front());
        // confirmDelete returns while the question is still open, which lets the test take its
        // picture.
        Alert* alert = sheet.pendingConfirmation();
        ASSERT_NE(alert, nullptr);
        testing::settle(60);
        alert->grab().save(galleryFile(look.name + QStringLiteral("-signatures-delete")));
        // Declining keeps the signature. The next look asks about the same library, whose front()
        // needs an entry.
        alert->reject();
    }
    ThemeCenter::shared().apply(AppTheme::Classic, AppAppearance::System);
}

}  // namespace
}  // namespace quarrix::editor
