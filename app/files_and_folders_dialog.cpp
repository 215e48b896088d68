#include "app/files_and_folders_dialog.h"

#include "look/popup_look.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

namespace quarrix {

FilesAndFoldersDialog::FilesAndFoldersDialog(const QString& caption, QWidget* parent) : QFileDialog(parent, caption) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    dressFileDialog(*this);
    // Qt updates the button's label as the selection or the typed name changes; ours is set
    // again once Qt is done.
    const auto later = [this] { QMetaObject::invokeMethod(this, &FilesAndFoldersDialog::keepAcceptText, Qt::QueuedConnection); };
    connect(this, &QFileDialog::currentChanged, this, later);
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) connect(name, &QLineEdit::textChanged, this, later);
    for (auto* view : findChildren<QAbstractItemView*>())
        if (view->selectionModel()) connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, later);
}

void FilesAndFoldersDialog::setAcceptText(const QString& text) {
    m_acceptText = text;
    setLabelText(QFileDialog::Accept, text);
}

void FilesAndFoldersDialog::keepAcceptText() {
    if (m_acceptText.isEmpty()) return;
    auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QPushButton* accept = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (accept && accept->text() != m_acceptText) accept->setText(m_acceptText);
}

void FilesAndFoldersDialog::accept() {
    const QStringList selected = selectedFiles();
    // Qt's own accept opens a selected folder; taking it is what this dialog is for.
    const bool allThere = !selected.isEmpty() &&
                          std::all_of(selected.begin(), selected.end(), [](const QString& item) { return QFileInfo::exists(item); });
    if (!allThere) {
        QFileDialog::accept();
        return;
    }
    m_chosen = selected;
    QDialog::accept();
}

}  // namespace quarrix
