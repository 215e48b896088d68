/*
 * Puts the editor's questions to the user through boxes that hold the caller until they are
 * answered, except the text prompt, which returns at once and answers later through a callback.
 * Plain alerts and the password question go by way of editorPrompts(), so replacing a function
 * there changes them for callers of this class; the page range and the file dialogs are built
 * directly. Cancelling gives nullopt or an empty list. Typed passwords are kept by bare file name,
 * where passwordFor finds them.
 */
#include "editor/window/editor_window_dialogs.h"

#include "editor/window/editor_footer.h"
#include "editor/window/editor_page_view.h"
#include "editor/window/text_popover.h"
#include "look/alert.h"
#include "look/popup_look.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace quarrix::editor {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// Window modality blocks a dialog's parent windows, so a dialog with no parent has to be
// application-modal to block anything.
void makeModal(QWidget& dialog, QWidget* window) {
    dialog.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
}

// A text field under the alert's texts, selected and with the focus, so typing replaces it and
// Return presses the default button.
QLineEdit* addField(Alert& alert, const QString& text) {
    // The field is made without a parent and handed to the alert. Callers read its text after
    // ask() returns, while their alert is still in scope.
    auto* field = new QLineEdit(text);
    field->selectAll();
    alert.addAccessory(field);
    // Queued, so the focus is set from the event loop rather than here, where the alert is not yet
    // on screen.
    QMetaObject::invokeMethod(field, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    return field;
}

}  // namespace

void showAlert(QWidget* window, const QString& message, const QString& informative) {
    Alert alert(message, informative, {QStringLiteral("OK")}, window);
    alert.ask();
}

CloseChoice askToSave(QWidget* window, const QString& message, const QString& informative) {
    // Save is the default on the right; Escape or closing the box is Cancel.
    Alert alert(message, informative, {QStringLiteral("Save"), QStringLiteral("Cancel"), QStringLiteral("Don’t Save")},
                window);
    // Set after construction, so this question holds the whole program even when it has a window.
    alert.setWindowModality(Qt::ApplicationModal);
    // ask() gives the button's place in the list above: 0 Save, 1 Cancel, 2 Don't Save. Reordering
    // that list means changing these numbers. Any other result falls to Cancel, which neither
    // saves nor discards.
    switch (alert.ask()) {
    case 0: return CloseChoice::Save;
    case 2: return CloseChoice::DontSave;
    default: return CloseChoice::Cancel;
    }
}

// One set for the whole program, built with its defaults on the first call. It is returned by
// reference, so a replaced function serves every later question.
EditorPrompts& editorPrompts() {
    static EditorPrompts prompts;
    return prompts;
}

void EditorWindowDialogs::alert(const std::string& message, const std::string& informative) {
    editorPrompts().alert(m_window, q(message), q(informative));
}

// Does not test the password; the caller tries it and asks again with `again` set. Pressing Open
// on an empty field gives an empty string, which is not the nullopt of Cancel.
std::optional<std::string> askPassword(QWidget* window, const QString& fileName, bool again) {
    Alert dialog(QStringLiteral("“%1” is password-protected").arg(fileName),
                 again ? QStringLiteral("That password didn’t work. Check it and try again (passwords are "
                                        "case-sensitive).")
                       : QStringLiteral("Enter its password to open it. The password is only used to open the "
                                        "file and isn’t stored."),
                 {QStringLiteral("Open"), QStringLiteral("Cancel")}, window);
    QLineEdit* field = addField(dialog, QString());
    field->setEchoMode(QLineEdit::Password);
    if (dialog.ask() != 0) return std::nullopt;
    return field->text().toStdString();
}

// An answer is stored before anyone has tried it, so a second attempt for the same name overwrites
// the first. Cancel stores nothing.
std::optional<std::string> EditorWindowDialogs::password(const std::string& fileName, bool again) {
    auto typed = editorPrompts().password(m_window, q(fileName), again);
    if (typed) m_passwords[fileName] = *typed;
    return typed;
}

// Looks up the last path component only: /docs/a.pdf finds what was typed for "a.pdf", so
// password() must be given the bare name.
std::string EditorWindowDialogs::passwordFor(const std::filesystem::path& file) const {
    const auto found = m_passwords.find(file.filename().string());
    return found == m_passwords.end() ? std::string() : found->second;
}

// Returns the text just as typed; reading it as page ranges, and handling an empty one, is left to
// the caller.
std::optional<std::string> EditorWindowDialogs::pagesToExtract(const std::string& message, const std::string& informative,
                                                               const std::string& initial) {
    Alert alert(q(message), q(informative), {QStringLiteral("Extract"), QStringLiteral("Cancel")}, m_window);
    QLineEdit* field = addField(alert, q(initial));
    field->setPlaceholderText(QStringLiteral("For example 1-3, 5"));
    if (alert.ask() != 0) return std::nullopt;
    return field->text().toStdString();
}

std::vector<std::filesystem::path> EditorWindowDialogs::pdfsToInsert(const std::string& message) {
    QFileDialog dialog(m_window, q(message));
    makeModal(dialog, m_window);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("PDF documents (*.pdf *.PDF)"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Insert"));
    dressFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    std::vector<std::filesystem::path> files;
    for (const QString& file : dialog.selectedFiles()) files.emplace_back(file.toStdString());
    return files;
}

std::optional<std::filesystem::path> EditorWindowDialogs::saveAsTarget(const std::string& name,
                                                                       const std::filesystem::path& folder,
                                                                       const std::string& message) {
    QFileDialog dialog(m_window, QStringLiteral("Save As"));
    makeModal(dialog, m_window);
    // Our own dialog, so it can carry the message and the save options below the file list.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PDF documents (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dressFileDialog(dialog);
    // The folder comes before the name, so that the bare name is selected inside it.
    dialog.setDirectory(QString::fromStdString(folder.string()));
    dialog.selectFile(q(name));
    // Qt's own file dialog lays itself out in a grid, which is why the native one is turned off
    // above. Should the cast fail, the dialog still works without the extra rows.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // The row count is the first free row: with four rows in use, the message takes row 4 and
        // the options row 5. A column span of -1 reaches the right edge.
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(q(message), &dialog), row, 0, 1, -1);
        if (m_editor) grid->addWidget(new SaveOptionsView(*m_editor, false, &dialog), row + 1, 0, 1, -1);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

// Defined here because the header only declares EditorPdfView, and turning it into a QWidget
// pointer needs the full class.
void EditorWindowDialogs::setPageView(EditorPdfView* view) { m_pageView = view; }

// With the view gone or no page in the prompt, this returns without ever calling `done`.
void EditorWindowDialogs::askForText(const TextPrompt& prompt, std::function<void(const std::string&)> done) {
    auto* view = qobject_cast<EditorPdfView*>(m_pageView.data());
    if (!view || !prompt.page) return;
    // The prompt's place is in page space; the popover points at it in the view.
    const pdf::Rect& place = prompt.anchor;
    // Page y runs up and view y runs down, and a turned page swaps sides too, so the second corner
    // may land above or left of the first. normalized() puts the rectangle right; a place without
    // size becomes a point.
    const QPointF corner = view->viewportPoint(prompt.page, {place.x, place.y});
    const QPointF opposite = view->viewportPoint(prompt.page, {place.x + place.width, place.y + place.height});
    const QRectF anchor = place.width > 0 || place.height > 0 ? QRectF(corner, opposite).normalized()
                                                              : QRectF(corner, QSizeF(0, 0));
    TextPopover::prompt(view->viewport(), anchor, TextRequest{q(prompt.title), q(prompt.button)}, q(prompt.initial),
                        [done = std::move(done)](const QString& text) {
                            if (done) done(text.toStdString());
                        });
}

}  // namespace quarrix::editor
