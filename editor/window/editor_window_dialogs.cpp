#include "editor/window/editor_window_dialogs.h"

#include "editor/window/editor_footer.h"
#include "editor/window/editor_page_view.h"
#include "editor/window/text_popover.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace quarrix::editor {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

void makeModal(QWidget& dialog, QWidget* window) {
    dialog.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
}

// The message in bold above its explanation, wide enough that neither wraps after a word or two.
void setTexts(QMessageBox& alert, const QString& message, const QString& informative) {
    alert.setTextFormat(Qt::RichText);
    alert.setText(QStringLiteral("<b>%1</b>").arg(message.toHtmlEscaped()));
    alert.setInformativeText(informative);
    alert.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label, QLabel#qt_msgbox_informativelabel { min-width: 320px; }"));
}

}  // namespace

void showAlert(QWidget* window, const QString& message, const QString& informative) {
    QMessageBox alert(window);
    makeModal(alert, window);
    alert.setIcon(QMessageBox::Warning);
    setTexts(alert, message, informative);
    alert.setStandardButtons(QMessageBox::Ok);
    alert.exec();
}

CloseChoice askToSave(QWidget* window, const QString& message, const QString& informative) {
    QMessageBox alert(window);
    alert.setWindowModality(Qt::ApplicationModal);
    alert.setIcon(QMessageBox::Warning);
    setTexts(alert, message, informative);
    QPushButton* save = alert.addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* cancel = alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* dontSave = alert.addButton(QStringLiteral("Don’t Save"), QMessageBox::DestructiveRole);
    alert.setDefaultButton(save);
    alert.setEscapeButton(cancel);
    alert.exec();
    if (alert.clickedButton() == save) return CloseChoice::Save;
    if (alert.clickedButton() == dontSave) return CloseChoice::DontSave;
    return CloseChoice::Cancel;
}

EditorPrompts& editorPrompts() {
    static EditorPrompts prompts;
    return prompts;
}

void EditorWindowDialogs::alert(const std::string& message, const std::string& informative) {
    editorPrompts().alert(m_window, q(message), q(informative));
}

std::optional<std::string> askPassword(QWidget* window, const QString& fileName, bool again) {
    QInputDialog dialog(window);
    makeModal(dialog, window);
    dialog.setWindowTitle(QStringLiteral("“%1” is password-protected").arg(fileName));
    dialog.setLabelText(again ? QStringLiteral("That password didn’t work. Check it and try again (passwords are "
                                               "case-sensitive).")
                              : QStringLiteral("Enter its password to open it. The password is only used to open the "
                                               "file and isn’t stored."));
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setOkButtonText(QStringLiteral("Open"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue().toStdString();
}

std::optional<std::string> EditorWindowDialogs::password(const std::string& fileName, bool again) {
    auto typed = editorPrompts().password(m_window, q(fileName), again);
    if (typed) m_passwords[fileName] = *typed;
    return typed;
}

std::string EditorWindowDialogs::passwordFor(const std::filesystem::path& file) const {
    const auto found = m_passwords.find(file.filename().string());
    return found == m_passwords.end() ? std::string() : found->second;
}

std::optional<std::string> EditorWindowDialogs::pagesToExtract(const std::string& message, const std::string& informative,
                                                               const std::string& initial) {
    QMessageBox alert(m_window);
    makeModal(alert, m_window);
    setTexts(alert, q(message), q(informative));
    QPushButton* extract = alert.addButton(QStringLiteral("Extract"), QMessageBox::AcceptRole);
    alert.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    alert.setDefaultButton(extract);
    auto* field = new QLineEdit(q(initial), &alert);
    field->setPlaceholderText(QStringLiteral("For example 1-3, 5"));
    field->setFixedWidth(260);
    field->selectAll();
    if (auto* grid = qobject_cast<QGridLayout*>(alert.layout())) grid->addWidget(field, grid->rowCount(), 1, 1, -1);
    QMetaObject::invokeMethod(field, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
    alert.exec();
    if (alert.clickedButton() != extract) return std::nullopt;
    return field->text().toStdString();
}

std::vector<std::filesystem::path> EditorWindowDialogs::pdfsToInsert(const std::string& message) {
    QFileDialog dialog(m_window, q(message));
    makeModal(dialog, m_window);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("PDF documents (*.pdf *.PDF)"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Insert"));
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
    dialog.setDirectory(QString::fromStdString(folder.string()));
    dialog.selectFile(q(name));
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(q(message), &dialog), row, 0, 1, -1);
        if (m_editor) grid->addWidget(new SaveOptionsView(*m_editor, false, &dialog), row + 1, 0, 1, -1);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

void EditorWindowDialogs::setPageView(EditorPdfView* view) { m_pageView = view; }

void EditorWindowDialogs::askForText(const TextPrompt& prompt, std::function<void(const std::string&)> done) {
    auto* view = qobject_cast<EditorPdfView*>(m_pageView.data());
    if (!view || !prompt.page) return;
    // The prompt's place is in page space; the popover points at it in the view.
    const pdf::Rect& place = prompt.anchor;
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
