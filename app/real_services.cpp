/*
 * Implements the application's service interfaces with Qt and the desktop, and bundles them in
 * defaultAppServices. Most classes only forward to the processor, the settings or a timer. The
 * file chooser does more: it aims a dialog from the request, runs it and remembers the folder for
 * the next one. The PDF editor is reached through the desktop libraries, with the password dialog
 * handed over as a callback.
 */
#include "app/real_services.h"

#include "app/app_state.h"
#include "app/app_texts.h"
#include "app/desktop_libraries.h"
#include "app/files_and_folders_dialog.h"
#include "app/notifier.h"
#include "catalog/option_enums.h"
#include "look/popup_look.h"
#include "look/theme_center.h"
#include "platform/desktop/event_sounds.h"
#include "platform/desktop/file_revealer.h"
#include "platform/desktop/system_clipboard.h"
#include "window/password_prompt.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QStringList>
#include <QTimer>

namespace quarrix {

namespace {

// Declared ahead because EditorWindows passes it on before its definition.
std::optional<std::string> askEditorPassword(QWidget* window, const QString& fileName, bool again);

// Edit PDF from any door (the window, the tray, the file manager's menu, a tool link) ends here:
// the PDFs open in editor windows, which save copies where the options say.
class EditorWindows : public EditorOpener {
public:
    void open(const Paths& pdfs) override {
        // An empty list returns before the desktop libraries are touched.
        if (pdfs.empty()) return;
        desktopLibraries().openEditors(pdfs, AppState::shared().options(), askEditorPassword);
    }
};

// The editor asks for passwords with the program's own password dialog.
std::optional<std::string> askEditorPassword(QWidget* window, const QString& fileName, bool again) {
    PasswordDialog dialog(QStringLiteral("Open"), false, window);
    // With a window, the dialog blocks just that window; without one there is nothing to attach
    // to, so it blocks the whole application.
    dialog.setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    dialog.setTexts(PasswordTexts::unlockTitle(fileName), again ? PasswordTexts::wrong : PasswordTexts::unlockExplanation);
    // No value means the dialog was dismissed, which differs from an empty string, a password
    // confirmed with nothing typed.
    if (!runModally(dialog)) return std::nullopt;
    return dialog.passwordField()->text().toStdString();
}

QString imageNameFilter() {
    QStringList patterns;
    for (ImageFormat format : allCases<ImageFormat>())
        patterns << QStringLiteral("*.") + toQString(fileExtension(format));
    // Other spellings of image extensions, added by hand beside the one extension that each format
    // reports.
    patterns << QStringLiteral("*.jpeg") << QStringLiteral("*.tif") << QStringLiteral("*.heif");
    return QStringLiteral("Images (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace

Paths ProcessorEngine::expand(const Paths& items, Subfolders subfolders) {
    return FileCollector::expand(items, subfolders);
}

Paths ProcessorEngine::files(Tool tool, const Paths& files) { return FileCollector::files(tool, files); }

std::vector<ItemResult> ProcessorEngine::run(Tool tool, const Paths& files, const Paths& roots,
                                             const ToolOptions& options, JobControl& control,
                                             const Processor::ProgressReport& progress) {
    return Processor::run(tool, files, roots, options, &control, progress);
}

// The context bounds the timer's life: if it is destroyed before the delay has passed, Qt drops
// the action, so the action may use the context freely.
void SystemClock::callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) {
    QTimer::singleShot(delay, context, std::move(action));
}

namespace {

// Where a chooser starts and what it offers first, for the files of a tool.
void aimChooser(QFileDialog& dialog, const FileChooser::Request& request, const QString& lastFolder) {
    // The last confirmed folder wins over the standard folder for the kind. With neither, the
    // dialog keeps its own starting folder.
    const QString start = !lastFolder.isEmpty() ? lastFolder : request.kind ? standardFolderFor(*request.kind) : QString();
    if (!start.isEmpty()) dialog.setDirectory(start);
    if (request.kind && request.pick != FileChooser::Pick::Folder) dialog.setNameFilters(chooserNameFilters(*request.kind));
}

}  // namespace

// Picking files and folders together needs the custom dialog; the other picks configure a plain
// QFileDialog. A cancelled dialog returns an empty list and leaves the remembered folder as it
// was.
Paths FileDialogs::choose(const Request& request) {
    if (request.pick == Pick::FilesOrFolders) {
        FilesAndFoldersDialog dialog(request.message);
        dialog.setAcceptText(request.acceptText);
        dialog.setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
        aimChooser(dialog, request, m_lastFolder);
        if (dialog.exec() != QDialog::Accepted) return {};
        m_lastFolder = dialog.directory().absolutePath();
        Paths chosen;
        for (const QString& item : dialog.chosen()) chosen.emplace_back(item.toStdString());
        return chosen;
    }
    QFileDialog dialog(nullptr, request.message);
    aimChooser(dialog, request, m_lastFolder);
    dialog.setLabelText(QFileDialog::Accept, request.acceptText);
    dialog.setOption(QFileDialog::ReadOnly, !request.canCreateFolders);
    switch (request.pick) {
    case Pick::Files:
        dialog.setFileMode(request.allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        break;
    case Pick::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        break;
    case Pick::Image:
        dialog.setFileMode(QFileDialog::ExistingFile);
        // Replaces any filters that aimChooser set from the request's kind.
        dialog.setNameFilter(imageNameFilter());
        break;
    // Already handled by the early return above; listed so the switch names this value too.
    case Pick::FilesOrFolders: break;
    }
    dressFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted) return {};
    // Stored after acceptance, so browsing around and cancelling does not move the next chooser.
    m_lastFolder = dialog.directory().absolutePath();
    Paths chosen;
    for (const QString& file : dialog.selectedFiles()) chosen.emplace_back(file.toStdString());
    return chosen;
}

AppServices defaultAppServices() {
    AppServices services;
    services.engine = std::make_unique<ProcessorEngine>();
    services.optionsStore = std::make_unique<StoredOptions>();
    services.clock = std::make_unique<SystemClock>();
    // The notifier owns a revealer of its own, apart from the one in services.revealer.
    services.notifier = std::make_unique<DesktopNotifier>(std::make_unique<DesktopFileRevealer>());
    services.passwordPrompt = std::make_unique<PasswordDialogs>();
    services.editorOpener = std::make_unique<EditorWindows>();
    services.fileChooser = std::make_unique<FileDialogs>();
    services.revealer = std::make_unique<DesktopFileRevealer>();
    services.sounds = std::make_unique<EventSounds>();
    services.clipboard = std::make_unique<SystemClipboard>();
    services.applyLook = [](const ToolOptions& options) {
        // This is the free function, not the member being assigned. The desktop libraries get the
        // same look, but only if they are already loaded, so a change of look does not have to
        // bring them in.
        applyLook(options);
        if (areDesktopLibrariesLoaded()) desktopLibraries().applyLook(options);
    };
    return services;
}

}  // namespace quarrix
