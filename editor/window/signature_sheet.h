// The sheet in which the user picks a saved signature, or draws or types a new one. It never
// closes itself: it reports the outcome through `chosen` (a saved card clicked, or "Use Signature"
// with a new signature, which is stored first when "Save for next time" is on) and `cancelled`
// ("Cancel" or Escape), and its owner closes it. Deleting a saved signature asks first, in a
// window-modal alert in the program's look; the library is rewritten at once and the list redrawn.
//
// SignatureSheetDialog hosts the sheet in a window-modal dialog over an editor window and closes
// after either outcome; closing it from the window manager counts as cancelling.
#pragma once

#include "editor/window/signature_sheet_model.h"

#include "look/alert.h"
#include "look/pastel_background.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QGridLayout;
class QLineEdit;

namespace quarrix {
class SegmentedControl;
class StyledButton;
class ToggleButton;
class ThemedLabel;
}  // namespace quarrix

namespace quarrix::editor {

class PaperCard;
class SignaturePad;

class SignatureSheet : public PastelBackground {
    Q_OBJECT

public:
    // library outlives the sheet; selected is the editor's current signature (its card, if saved,
    // is drawn selected).
    SignatureSheet(SignatureLibrary& library, const std::optional<Signature>& selected,
                   const SignatureSheetSetup& setup = {}, QWidget* parent = nullptr);

    const SignatureSheetModel& model() const { return m_model; }
    bool isCreating() const { return m_model.creating; }
    void setCreating(bool creating);
    void setMethod(SignatureMethod method);
    // Runs "Use Signature" as its button does: nothing while it is disabled.
    void useSignature();
    // Redraws the saved list from the library, for changes made outside this sheet (another
    // window's sheet); changes made here redraw it by themselves.
    void refreshLibrary();
    // Asks whether to delete the saved signature (the message box is a child of the sheet).
    void confirmDelete(const Signature& signature);
    Alert* pendingConfirmation() const { return m_confirmation; }

    // The widgets, for the owner's focus handling and for tests.
    SignaturePad* pad() const { return m_pad; }
    QLineEdit* nameField() const { return m_nameField; }
    ToggleButton* keepBox() const { return m_keepBox; }
    StyledButton* useButton() const { return m_use; }
    StyledButton* savedButton() const { return m_saved; }
    StyledButton* clearButton() const { return m_clear; }
    std::vector<PaperCard*> savedCards() const;
    std::vector<PaperCard*> fontCards() const { return m_fontCards; }

signals:
    void chosen(const editor::Signature& signature);
    void cancelled();
    // The library gained or lost a signature here.
    void libraryChanged();

private:
    QWidget* makeHeader();
    QWidget* makeCreator();
    QWidget* makeDrawPad();
    QWidget* makeTypePad();
    QWidget* makeFooter();
    void refresh();
    void hoverChanged();

    SignatureLibrary& m_library;
    std::optional<Signature> m_selected;
    SignatureSheetModel m_model;

    ThemedLabel* m_title = nullptr;
    ThemedLabel* m_subtitle = nullptr;
    QWidget* m_savedList = nullptr;
    QGridLayout* m_savedGrid = nullptr;
    QWidget* m_creator = nullptr;
    SegmentedControl* m_methodPicker = nullptr;
    QWidget* m_drawPad = nullptr;
    QWidget* m_typePad = nullptr;
    SignaturePad* m_pad = nullptr;
    StyledButton* m_clear = nullptr;
    QLineEdit* m_nameField = nullptr;
    std::vector<PaperCard*> m_fontCards;
    StyledButton* m_saved = nullptr;
    ToggleButton* m_keepBox = nullptr;
    StyledButton* m_use = nullptr;
    QPointer<Alert> m_confirmation;
};

class SignatureSheetDialog : public QDialog {
    Q_OBJECT

public:
    SignatureSheetDialog(SignatureLibrary& library, const std::optional<Signature>& selected, QWidget* window,
                         const SignatureSheetSetup& setup = {});

    SignatureSheet* sheet() const { return m_sheet; }

signals:
    void chosen(const editor::Signature& signature);
    void cancelled();

protected:
    // Escape and the window manager's close button end the sheet as "Cancel" does.
    void reject() override;

private:
    SignatureSheet* m_sheet;
    bool m_finished = false;
};

}  // namespace quarrix::editor
