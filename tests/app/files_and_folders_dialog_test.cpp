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
        ASSERT_TRUE(testing::pumpUntil([&] { return dialog.selectedFiles().size() == expected.size(); })) << selection.toStdString();
        testing::settle(100);
        const auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text().toStdString(), "Run") << selection.toStdString();
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << selection.toStdString();
        QStringList chosen = dialog.chosen();
        QStringList wanted = expected;
        chosen.sort();
        wanted.sort();
        EXPECT_EQ(chosen, wanted) << selection.toStdString();
    }
}

}  // namespace quarrix
