#include "app/files_and_folders_dialog.h"

#include "look/popup_look.h"

#include <QFileInfo>

namespace quarrix {

FilesAndFoldersDialog::FilesAndFoldersDialog(const QString& caption, QWidget* parent) : QFileDialog(parent, caption) {
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    dressFileDialog(*this);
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
