/*
 * Runs the signature sheet, its model and its dialog the way a user would: drawing, typing,
 * picking saved cards, deleting and cancelling. The sheet reports through signals, while the
 * library passed to it holds the saved signatures, so the tests check both sides after each
 * action. A library built from a path is read back through a second library on the same path; one
 * built from std::nullopt has no file. Widgets are found by role or by label, and clicks and keys
 * go through Qt's own event handling.
 */
#include "editor/window/signature_sheet.h"

#include "editor/window/paper_card.h"
#include "editor/window/signature_pad.h"
#include "look/alert.h"
#include "look/option_controls.h"
#include "look/styled_button.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace quarrix::editor {
namespace {

using testing::TempFolder;

// The height stays 40, so the width alone sets the shape: 100 gives aspect 2.5 and 200 gives 5.
// Tests use different widths to get signatures that compare unequal.
Signature drawnSignature(double width) { return *Signature::drawn({{{0, 0}, {width, 20}, {width / 2, 40}}}); }

// Draws one stroke through real mouse events. The loop also moves to the first point, so the pad
// records that point twice: n points given make n + 1 recorded. The list must not be empty,
// because its first and last points are read without a check.
void drawOn(SignaturePad* pad, std::initializer_list<QPoint> points) {
    QTest::mousePress(pad, Qt::LeftButton, Qt::NoModifier, *points.begin());
    for (const QPoint& point : points) {
        QMouseEvent move(QEvent::MouseMove, point, pad->mapToGlobal(QPointF(point)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(pad, &move);
    }
    QTest::mouseRelease(pad, Qt::LeftButton, Qt::NoModifier, *(points.end() - 1));
}

// Searches all descendants, hidden ones included, and returns the first whose accessible name or
// text matches, so buttons that show just an icon are found too. Returns null when nothing
// matches.
QAbstractButton* buttonNamed(QWidget& parent, const QString& name) {
    for (auto* button : parent.findChildren<QAbstractButton*>())
        if (button->accessibleName() == name || button->text() == name) return button;
    return nullptr;
}

// Answers the pending delete question. "Return" goes to the alert as a key press, so its default
// button decides; any other choice clicks the button of that name, and a choice that names no
// button, such as "closed", rejects the alert. It returns void because ASSERT_NE needs that, and a
// failed assertion leaves this helper but not the calling test.
void answer(SignatureSheet& sheet, const QString& choice) {
    Alert* alert = sheet.pendingConfirmation();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), QStringLiteral("Delete this signature?"));
    EXPECT_EQ(alert->details(), SignatureSheetTexts::confirmMessage);
    if (choice == QStringLiteral("Return")) QTest::keyClick(alert, Qt::Key_Return);
    else if (QAbstractButton* button = buttonNamed(*alert, choice)) button->click();
    else alert->reject();  // Escape or the window's close button
    // Delivers whatever the answer has queued before the caller looks at the library and the
    // sheet.
    QCoreApplication::processEvents();
}

TEST(SignatureSheet, OpensCreatingOnAnEmptyLibraryAndChoosingOtherwise) {
    SignatureLibrary empty(std::nullopt);
    SignatureSheet fresh(empty, std::nullopt);
    EXPECT_TRUE(fresh.isCreating());
    // The sheet is not shown in this test, so isVisible() would be false for every child;
    // isHidden() tells whether the button itself is hidden.
    EXPECT_TRUE(fresh.savedButton()->isHidden());
    EXPECT_FALSE(fresh.useButton()->isEnabled());

    SignatureLibrary library(std::nullopt);
    const Signature first = drawnSignature(100), second = drawnSignature(200);
    library.add(first);
    library.add(second);
    SignatureSheet choosing(library, first);
    EXPECT_FALSE(choosing.isCreating());
    const auto cards = choosing.savedCards();
    ASSERT_EQ(cards.size(), 2u);  // newest first, then the New Signature tile
    EXPECT_FALSE(cards[0]->isSelected());
    // The signature passed as current was added first, so with the newest in front its card is the
    // second.
    EXPECT_TRUE(cards[1]->isSelected());
    EXPECT_TRUE(choosing.useButton()->isHidden());

    // A signature used once without being stored selects no card.
    SignatureSheet unsaved(library, drawnSignature(50));
    for (PaperCard* card : unsaved.savedCards()) EXPECT_FALSE(card->isSelected());

    // The setup can ask for creating even though the library has signatures; the button back to
    // them then stays available.
    SignatureSheetSetup creating;
    creating.creating = true;
    SignatureSheet asked(library, std::nullopt, creating);
    EXPECT_TRUE(asked.isCreating());
    EXPECT_FALSE(asked.savedButton()->isHidden());
    asked.savedButton()->click();
    EXPECT_FALSE(asked.isCreating());
}

TEST(SignatureSheet, ADrawnSignatureIsSavedPrivatelyAndSurvivesARestart) {
    TempFolder folder;
    // Nothing here creates the quarrix folder, so saving has to make it along with the file.
    const auto file = folder / "quarrix" / "Signatures.json";
    std::optional<Signature> chosen;
    {
        // The library and the sheet live in this inner block, so both are gone before the file is
        // checked and what is read back can come only from disk.
        SignatureLibrary library(file);
        SignatureSheet sheet(library, std::nullopt);
        sheet.show();
        QObject::connect(&sheet, &SignatureSheet::chosen, [&](const Signature& signature) { chosen = signature; });
        drawOn(sheet.pad(), {{40, 100}, {90, 60}, {140, 110}, {220, 70}});
        drawOn(sheet.pad(), {{60, 130}});
        ASSERT_TRUE(sheet.useButton()->isEnabled());
        sheet.useButton()->click();
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->kind, Signature::Kind::Drawn);
        EXPECT_EQ(chosen->strokes.size(), 2u);
        EXPECT_EQ(sheet.pad()->strokes().size(), 2u);  // using it clears nothing
        ASSERT_EQ(library.signatures().size(), 1u);
        sheet.setCreating(false);
        EXPECT_EQ(sheet.savedCards().size(), 1u);
    }
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask drops the file type bits; 0600 lets the owner read and write and gives group and
    // others nothing.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    SignatureLibrary restarted(file);
    ASSERT_EQ(restarted.signatures().size(), 1u);
    EXPECT_EQ(restarted.signatures().front(), *chosen);
}

TEST(SignatureSheet, WithoutSaveForNextTimeTheSignatureIsUsedOnce) {
    TempFolder folder;
    SignatureLibrary library(folder / "Signatures.json");
    SignatureSheet sheet(library, std::nullopt);
    QSignalSpy chosen(&sheet, &SignatureSheet::chosen);
    sheet.pad()->setStrokes({{QPointF(10, 10), QPointF(80, 40)}});
    sheet.keepBox()->setChecked(false);
    // click() does nothing on a disabled button, so the signal counted next also shows that
    // setting the strokes had enabled it.
    sheet.useButton()->click();
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_TRUE(library.signatures().empty());
    // Using a signature once must not even leave an empty library file behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "Signatures.json"));
}

TEST(SignatureSheet, TypingANameGivesATypedSignatureInTheChosenFont) {
    const auto& fonts = SignatureFont::all();
    // The test picks the second font card, to tell a real choice from the default first one.
    if (fonts.size() < 2) GTEST_SKIP() << "fewer than two script fonts installed";
    SignatureLibrary library(std::nullopt);
    SignatureSheet sheet(library, std::nullopt);
    sheet.pad()->setStrokes({{QPointF(10, 10), QPointF(80, 40)}});
    sheet.setMethod(SignatureMethod::Type);
    EXPECT_FALSE(sheet.useButton()->isEnabled());  // strokes don't count while typing
    EXPECT_EQ(sheet.model().previewName(), QStringLiteral("Your Name"));
    QTest::keyClicks(sheet.nameField(), QStringLiteral("   "));
    EXPECT_FALSE(sheet.useButton()->isEnabled());
    EXPECT_EQ(sheet.model().previewName(), QStringLiteral("Your Name"));
    // The field now holds three spaces, the name and two more spaces; the signature must get "Ada
    // Lovelace", trimmed at both ends with the inner space kept.
    QTest::keyClicks(sheet.nameField(), QStringLiteral("Ada Lovelace  "));
    EXPECT_TRUE(sheet.fontCards()[0]->isSelected());
    sheet.fontCards()[1]->click();
    EXPECT_TRUE(sheet.fontCards()[1]->isSelected());
    EXPECT_FALSE(sheet.fontCards()[0]->isSelected());

    std::optional<Signature> chosen;
    QObject::connect(&sheet, &SignatureSheet::chosen, [&](const Signature& signature) { chosen = signature; });
    sheet.useButton()->click();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->kind, Signature::Kind::Typed);
    EXPECT_EQ(chosen->text, "Ada Lovelace");
    // Font cards stand in the order of SignatureFont::all(), so card 1 must give font 1.
    EXPECT_EQ(chosen->fontName, fonts[1].postScriptName);
    EXPECT_EQ(library.signatures().front(), *chosen);

    sheet.setMethod(SignatureMethod::Draw);  // the drawing is still there
    EXPECT_EQ(sheet.pad()->strokes().size(), 1u);
    EXPECT_TRUE(sheet.useButton()->isEnabled());
}

TEST(SignatureSheetModel, WithoutScriptFontsTypingCannotMakeASignature) {
    SignatureLibrary library(std::nullopt);
    SignatureSheetModel model = SignatureSheetModel::start(library, {}, {});
    EXPECT_FALSE(model.font);
    model.method = SignatureMethod::Type;
    model.name = QStringLiteral("Ada");
    // A name alone is not enough: with no font chosen there is no signature, whereas a drawing
    // needs no font and a single point will do.
    EXPECT_FALSE(model.newSignature());
    model.method = SignatureMethod::Draw;
    model.strokes = {{QPointF(1, 1)}};
    EXPECT_TRUE(model.newSignature());
}

TEST(SignatureSheetModel, LeavingACardKeepsAnotherCardsHover) {
    SignatureSheetModel model;
    model.enter("A");
    model.enter("B");
    // leave() clears the hover only if it names the card now hovered. Clearing it regardless would
    // drop B's highlight while the pointer is still over B.
    model.leave("A");  // A's leave arrives after B's enter
    EXPECT_EQ(model.hovered, "B");
    model.leave("B");
    EXPECT_FALSE(model.hovered);
}

TEST(SignatureSheet, DeletingAsksFirstAndLeavesTheNewSignatureTile) {
    TempFolder folder;
    const auto file = folder / "Signatures.json";
    SignatureLibrary library(file);
    const Signature kept = drawnSignature(100);
    library.add(kept);
    SignatureSheet sheet(library, kept);
    sheet.show();
    QSignalSpy changes(&sheet, &SignatureSheet::libraryChanged);

    // Cancel is the default: Return keeps the signature, as do Cancel and closing the box.
    for (const char* choice : {"Cancel", "Return", "closed"}) {
        SCOPED_TRACE(choice);
        // The button is looked up again in each round, so no pointer is kept while the sheet may
        // rebuild its cards.
        QAbstractButton* trash = buttonNamed(sheet, SignatureSheetTexts::deleteLabel);
        ASSERT_NE(trash, nullptr);
        // click() returns with the question still open, which is what lets answer() reach it
        // through pendingConfirmation().
        trash->click();
        answer(sheet, QString::fromUtf8(choice));
        EXPECT_EQ(library.signatures().size(), 1u);
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(sheet.pendingConfirmation(), nullptr);
    }

    buttonNamed(sheet, SignatureSheetTexts::deleteLabel)->click();
    answer(sheet, SignatureSheetTexts::confirmAction);
    EXPECT_TRUE(library.signatures().empty());
    // A second library on the same file shows that the deletion was saved and not just made in
    // memory.
    EXPECT_TRUE(SignatureLibrary(file).signatures().empty());
    EXPECT_EQ(changes.count(), 1);
    // A sheet opened on an empty library starts in creating mode, but emptying the library from an
    // open sheet must not switch modes.
    EXPECT_FALSE(sheet.isCreating());
    EXPECT_TRUE(sheet.savedCards().empty());
    EXPECT_NE(buttonNamed(sheet, SignatureSheetTexts::newSignature), nullptr);
}

TEST(SignatureSheet, ReturnUsesOnlyWhenEnabledAndEscapeAlwaysCancels) {
    SignatureLibrary library(std::nullopt);
    SignatureSheet sheet(library, std::nullopt);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    sheet.pad()->setFocus();
    QSignalSpy chosen(&sheet, &SignatureSheet::chosen);
    QSignalSpy cancelled(&sheet, &SignatureSheet::cancelled);
    // With no strokes the use button is disabled, so Return must do nothing; once strokes are set
    // the same key chooses.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 0);
    sheet.pad()->setStrokes({{QPointF(10, 10), QPointF(80, 40)}});
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(chosen.count(), 1);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(cancelled.count(), 1);
}

TEST(SignatureSheet, ASavedCardChoosesEvenWhenAlreadySelected) {
    SignatureLibrary library(std::nullopt);
    const Signature saved = drawnSignature(100);
    library.add(saved);
    SignatureSheet sheet(library, saved);
    QSignalSpy chosen(&sheet, &SignatureSheet::chosen);
    // The card is selected from the start, so a handler that reacted only to a change of selection
    // would stay silent on both clicks.
    sheet.savedCards()[0]->click();
    sheet.savedCards()[0]->click();
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen[1][0].value<Signature>(), saved);
}

TEST(SignatureSheetDialog, EndsOnceAndTreatsClosingAsCancel) {
    SignatureLibrary library(std::nullopt);
    QWidget window;
    window.resize(800, 600);
    window.show();
    // The dialog deletes itself after it ends, so it is held by a QPointer, which turns null at
    // that moment.
    QPointer<SignatureSheetDialog> dialog = new SignatureSheetDialog(library, std::nullopt, &window);
    QSignalSpy cancelled(dialog.data(), &SignatureSheetDialog::cancelled);
    QSignalSpy chosen(dialog.data(), &SignatureSheetDialog::chosen);
    dialog->show();
    dialog->close();  // the window manager's close button
    EXPECT_EQ(cancelled.count(), 1);
    // Processing events does not carry out deleteLater() here, as no event loop is running; the
    // deferred deletion has to be sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_EQ(chosen.count(), 0);

    dialog = new SignatureSheetDialog(library, std::nullopt, &window);
    QSignalSpy chosenAgain(dialog.data(), &SignatureSheetDialog::chosen);
    QSignalSpy cancelledAgain(dialog.data(), &SignatureSheetDialog::cancelled);
    dialog->show();
    dialog->sheet()->pad()->setStrokes({{QPointF(10, 10), QPointF(80, 40)}});
    dialog->sheet()->useButton()->click();
    EXPECT_EQ(chosenAgain.count(), 1);
    // Choosing also closes the dialog, and that close must not be reported as a cancel on top.
    EXPECT_EQ(cancelledAgain.count(), 0);
    EXPECT_FALSE(dialog->isVisible());
}

}  // namespace
}  // namespace quarrix::editor
