// The tray's chooser takes a folder as it stands, and files and folders together, and its button
// keeps saying what confirming does.
#include "app/files_and_folders_dialog.h"

#include "support/qt_application.h"
#include "support/temp_folder.h"
#include "support/widget_application.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

namespace quarrix {

// Each case gets a fresh dialog, so no selection carries over. Names are selected relative to the
// temporary folder and come back as absolute paths.
TEST(FilesAndFoldersDialog, ConfirmingTakesTheSelectedFoldersAndFiles) {
    testing::ensureWidgetApplication();
    testing::TempFolder root;
    root.file("shots/one.png", "png");
    root.file("notes.pdf", "pdf");
    const QString folder = QString::fromStdString(root.path().string());

    struct Case {
        QString selection;
        QStringList expected;
    };
    // Several names go in one string with each quoted, the form a Qt file dialog reads as a
    // multiple selection.
    const std::vector<Case> cases = {
        {"shots", {folder + "/shots"}},
        {"\"shots\" \"notes.pdf\"", {folder + "/shots", folder + "/notes.pdf"}},
    };
    for (const auto& [selection, expected] : cases) {
        FilesAndFoldersDialog dialog("Choose images or folders for Compress");
        dialog.setAcceptText("Run");
        dialog.setDirectory(folder);
        dialog.show();
        dialog.selectFile(selection);
        // The dialog lists its directory in the background, so the selection may not be there at
        // once. Only the count is awaited here; the paths are compared after accepting.
        ASSERT_TRUE(testing::pumpUntil([&] { return dialog.selectedFiles().size() == expected.size(); })) << selection.toStdString();
        testing::settle(100);
        const auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_NE(buttons, nullptr);
        // Read after the selection has settled, because Qt's dialog can relabel this button as the
        // selection changes.
        EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text().toStdString(), "Run") << selection.toStdString();
        dialog.accept();
        // A plain Qt file dialog may open a selected folder instead of closing, so Accepted shows
        // the folder itself was taken.
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << selection.toStdString();
        QStringList chosen = dialog.chosen();
        QStringList wanted = expected;
        // Both lists are sorted because the order of the selection doesn't matter.
        chosen.sort();
        wanted.sort();
        EXPECT_EQ(chosen, wanted) << selection.toStdString();
    }
}

TEST(FilesAndFoldersDialog, AToolsChooserOffersItsOwnFileTypesFirst) {
    // The outside pattern is a near miss: *.mov belongs to Video but must be absent from Audio.
    const struct {
        InputKind kind;
        const char* first;
        const char* inside;
        const char* outside;
    } cases[] = {
        {InputKind::Image, "Images (", "*.heic", "*.pdf"},
        {InputKind::ImageOrPDF, "Images or PDFs (", "*.pdf", "*.mp4"},
        {InputKind::Pdf, "PDFs (", "*.pdf", "*.png"},
        {InputKind::Video, "Videos (", "*.mov", "*.mp3"},
        {InputKind::Audio, "Audio files (", "*.flac", "*.mov"},
    };
    for (const auto& c : cases) {
        const QStringList filters = chooserNameFilters(c.kind);
        // Stops the test on a wrong count, since both entries are indexed below.
        ASSERT_EQ(filters.size(), 2) << c.first;
        // The prefix includes the bracket, so "Images (" can't match "Images or PDFs (".
        EXPECT_TRUE(filters[0].startsWith(QString::fromUtf8(c.first))) << filters[0].toStdString();
        EXPECT_TRUE(filters[0].contains(QString::fromUtf8(c.inside))) << filters[0].toStdString();
        EXPECT_FALSE(filters[0].contains(QString::fromUtf8(c.outside))) << filters[0].toStdString();
        EXPECT_EQ(filters[1], "All Files (*)");
    }
}

}  // namespace quarrix
