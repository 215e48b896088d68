// What the signature sheet shows, as plain state: choosing among the saved signatures or creating
// a new one, drawn or typed. The sheet widget paints this state and routes its controls back into
// it. The creator's inputs (strokes, name, font, method, the keep box) live as long as the sheet:
// switching between choosing and creating, or between Draw and Type, clears none of them.
#pragma once

#include "editor/signature_library.h"
#include "editor/window/signature_fonts.h"
#include "editor/window/signature_glyphs.h"

#include <QString>

#include <optional>
#include <string>

namespace quarrix::editor {

enum class SignatureMethod { Draw, Type };

namespace SignatureSheetTexts {
inline const QString choosingTitle = QStringLiteral("Your signatures");
inline const QString creatingTitle = QStringLiteral("New signature");
inline const QString choosingSubtitle = QStringLiteral("Choose one, then click where it goes on the page.");
inline const QString creatingSubtitle =
    QStringLiteral("Draw it or type it. Saved signatures are kept on this computer only.");
inline const QString note = QStringLiteral(
    "This adds a picture of your signature, like signing on paper. It isn’t a cryptographic digital signature: it "
    "doesn’t prove who signed, and it doesn’t stop the PDF being changed afterwards.");
inline const QString previewPlaceholder = QStringLiteral("Your Name");
inline const QString namePlaceholder = QStringLiteral("Type your name");
inline const QString newSignature = QStringLiteral("New Signature");
inline const QString savedSignatures = QStringLiteral("Saved Signatures");
inline const QString keep = QStringLiteral("Save for next time");
inline const QString keepHelp = QStringLiteral("Keeps this signature on this computer so you can place it on other PDFs.");
inline const QString cancel = QStringLiteral("Cancel");
inline const QString use = QStringLiteral("Use Signature");
inline const QString clear = QStringLiteral("Clear");
inline const QString useCardHelp = QStringLiteral("Use this signature");
inline const QString deleteHelp = QStringLiteral("Delete this signature");
inline const QString deleteLabel = QStringLiteral("Delete signature");
inline const QString deleteMenuItem = QStringLiteral("Delete Signature…");
inline const QString confirmTitle = QStringLiteral("Delete this signature?");
inline const QString confirmMessage =
    QStringLiteral("It’s removed from this computer. Signatures already placed on PDFs stay as they are.");
inline const QString confirmAction = QStringLiteral("Delete Signature");
QString cardLabel(const Signature& signature);  // "Drawn signature" / "Typed signature: name"
}  // namespace SignatureSheetTexts

// How the owner opens the sheet; everything has a default.
struct SignatureSheetSetup {
    std::optional<bool> creating;  // none: creating exactly when the library is empty
    SignatureMethod method = SignatureMethod::Draw;
    PadStrokes strokes;
    QString name;
};

struct SignatureSheetModel {
    bool creating = false;
    SignatureMethod method = SignatureMethod::Draw;
    PadStrokes strokes;
    QString name;
    std::optional<SignatureFont> font;
    bool keep = true;
    std::optional<std::string> hovered;  // id of the saved signature under the pointer

    static SignatureSheetModel start(const SignatureLibrary& library, const SignatureSheetSetup& setup,
                                     const std::vector<SignatureFont>& fonts = SignatureFont::all());

    // The signature "Use Signature" would make; none disables it.
    std::optional<Signature> newSignature() const;
    // The name as the font cards preview it.
    QString previewName() const;
    // "Saved Signatures" (back to choosing) is offered only while creating with something saved.
    bool offersSavedSignatures(const SignatureLibrary& library) const {
        return creating && !library.signatures().empty();
    }

    void enter(const std::string& id) { hovered = id; }
    // Leaving a card clears the hover only when that card holds it: moving fast from one card to
    // the next may report the new card's enter before the old card's leave.
    void leave(const std::string& id) {
        if (hovered == id) hovered.reset();
    }
};

}  // namespace quarrix::editor
