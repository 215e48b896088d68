// A file dialog that takes files and folders in one go, for the tray's tools: folders open with a
// double-click as usual, and a folder selected when the user confirms is taken as it stands
// instead of being opened. The system's own dialogs pick only one kind, so this one is Qt's.
// Qt relabels the accept button "Open" while a folder is selected; here it keeps its own label,
// since confirming takes the folder rather than opening it.
#pragma once

#include "catalog/file_kind.h"

#include <QFileDialog>

namespace quarrix {

// The name filters a chooser for a tool offers: the kind's own file types first ("Images (*.jpg
// *.png …)"), then every file, so nothing the tool cannot read is offered first, and nothing at
// all is kept out of reach.
QStringList chooserNameFilters(InputKind kind);
// Where a chooser for the kind opens when no folder was used yet in this run: the user's
// Pictures, Documents, Videos or Music folder as fits, when it exists; else empty.
QString standardFolderFor(InputKind kind);

class FilesAndFoldersDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit FilesAndFoldersDialog(const QString& caption, QWidget* parent = nullptr);

    // What was confirmed; empty until then.
    const QStringList& chosen() const { return m_chosen; }
    // The accept button's label, whatever is selected.
    void setAcceptText(const QString& text);

public slots:
    void accept() override;

private:
    void keepAcceptText();

    QStringList m_chosen;
    QString m_acceptText;
};

}  // namespace quarrix
