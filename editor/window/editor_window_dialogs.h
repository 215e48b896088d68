// The editor's alerts, prompts and file dialogs as real windows: modal to the editor's window
// while it exists, to the whole program once it is gone. It also remembers the passwords the user
// typed to open files, for the render threads, which open their own copies of those files.
#pragma once

#include "editor/editor_dialogs.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

namespace quarrix::editor {

class EditorPdfView;
class PdfEditor;

class EditorWindowDialogs : public EditorDialogs {
public:
    void setWindow(QWidget* window) { m_window = window; }
    // The Save As dialog shows this editor's save options.
    void setEditor(PdfEditor* editor) { m_editor = editor; }
    // The text prompt opens over this view, beside the page place it asks about.
    void setPageView(EditorPdfView* view);

    void alert(const std::string& message, const std::string& informative) override;
    std::optional<std::string> password(const std::string& fileName, bool again) override;
    std::optional<std::string> pagesToExtract(const std::string& message, const std::string& informative,
                                              const std::string& initial) override;
    std::vector<std::filesystem::path> pdfsToInsert(const std::string& message) override;
    std::optional<std::filesystem::path> saveAsTarget(const std::string& name, const std::filesystem::path& folder,
                                                      const std::string& message) override;
    void askForText(const TextPrompt& prompt, std::function<void(const std::string&)> done) override;

    // The last password typed for a file of this name (the one that opened it), or empty.
    std::string passwordFor(const std::filesystem::path& file) const;

private:
    QPointer<QWidget> m_window;
    PdfEditor* m_editor = nullptr;
    QPointer<QWidget> m_pageView;
    std::map<std::string, std::string> m_passwords;
};

// An alert with a message, an informative text and OK, modal to `window` when there is one.
void showAlert(QWidget* window, const QString& message, const QString& informative);

// The answer to "Save your changes to …?".
enum class CloseChoice { Save, Cancel, DontSave };
CloseChoice askToSave(QWidget* window, const QString& message, const QString& informative);

// The password of a protected file (nothing on Cancel); `again` after a wrong one.
std::optional<std::string> askPassword(QWidget* window, const QString& fileName, bool again);

// The questions every editor window asks through here, so tests can answer them and the program
// can give the password question its own look.
struct EditorPrompts {
    std::function<std::optional<std::string>(QWidget* window, const QString& fileName, bool again)> password =
        askPassword;
    std::function<void(QWidget* window, const QString& message, const QString& informative)> alert = showAlert;
    std::function<CloseChoice(QWidget* window, const QString& message, const QString& informative)> askToSave =
        editor::askToSave;
};
EditorPrompts& editorPrompts();

}  // namespace quarrix::editor
