/*
 * Builds the name filters and start folder for a file chooser, and a Qt dialog that accepts files
 * and folders together. The dialog works around two habits of QFileDialog: accept() takes existing
 * items before Qt can open a folder, and keepAcceptText() puts the label back after Qt rewrites
 * it. setAcceptText() supplies that label; until it is called, Qt's own stays.
 */
#include "app/files_and_folders_dialog.h"

#include "catalog/tool.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <iterator>

#include "look/popup_look.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>

namespace quarrix {

// For a kind named "images" that accepts only jpg and png, the result is "Images (*.jpg *.png)"
// followed by "All Files (*)". With no accepted extension, only the second is left.
QStringList chooserNameFilters(InputKind kind) {
    // Every extension some tool reads; the kind keeps those it accepts.
    static const char* const known[] = {"jpg", "jpeg", "png", "gif", "bmp", "tif", "tiff", "webp", "heic", "heif",
                                        "svg", "pdf", "json", "lottie", "mp4", "m4v", "mov", "avi", "mkv", "webm",
                                        "mp3", "m4a", "aac", "wav", "aif", "aiff", "flac"};
    std::vector<std::string> candidates(std::begin(known), std::end(known));
    // An extension found in both lists would otherwise appear twice in the pattern.
    for (const std::string& extension : documentExtensions())
        if (std::find(candidates.begin(), candidates.end(), extension) == candidates.end()) candidates.push_back(extension);
    QStringList patterns;
    for (const std::string& extension : candidates)
        if (accepts(kind, fileKind("file." + extension))) patterns << QStringLiteral("*.") + QString::fromStdString(extension);
    QString name = QString::fromUtf8(pluralName(kind));
    // An empty QString has no first character to write to.
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    QStringList filters;
    if (!patterns.isEmpty()) filters << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    filters << QStringLiteral("All Files (*)");
    return filters;
}

QString standardFolderFor(InputKind kind) {
    QStandardPaths::StandardLocation location = QStandardPaths::PicturesLocation;
    switch (kind) {
    case InputKind::Pdf:
    case InputKind::Document:
    case InputKind::DocumentOrPDF:
    case InputKind::Lottie: location = QStandardPaths::DocumentsLocation; break;
    case InputKind::Video: location = QStandardPaths::MoviesLocation; break;
    case InputKind::Audio: location = QStandardPaths::MusicLocation; break;
    // Kinds not named above start in Pictures.
    default: break;
    }
    const QString folder = QStandardPaths::writableLocation(location);
    // Without the folder (or with none named apart from home), the chooser keeps its own start.
    if (folder.isEmpty() || folder == QDir::homePath() || !QDir(folder).exists()) return {};
    return folder;
}

FilesAndFoldersDialog::FilesAndFoldersDialog(const QString& caption, QWidget* parent) : QFileDialog(parent, caption) {
    // The child lookups below search for widgets that only Qt's own dialog creates, so this has to
    // come first.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFiles);
    dressFileDialog(*this);
    // Qt updates the button's label as the selection or the typed name changes; ours is set
    // again once Qt is done.
    const auto later = [this] { QMetaObject::invokeMethod(this, &FilesAndFoldersDialog::keepAcceptText, Qt::QueuedConnection); };
    connect(this, &QFileDialog::currentChanged, this, later);
    // The object name is internal to Qt. If it isn't found, typing no longer triggers the reset,
    // but selection changes still do.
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
    // With nothing selected, or a typed name that doesn't exist, Qt handles the confirmation as
    // usual and m_chosen stays as it was.
    if (!allThere) {
        QFileDialog::accept();
        return;
    }
    m_chosen = selected;
    // Bypasses QFileDialog::accept() and with it the filesSelected() signal. m_chosen is filled
    // first because this call emits accepted(), whose receivers may read it.
    QDialog::accept();
}

}  // namespace quarrix
