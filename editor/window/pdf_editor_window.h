// The editor windows: one window per open PDF, at most five opened by one request, each pairing
// an editor model with its page view and root view. The registry keeps every open editor alive
// until its window closes; closing or quitting with unsaved changes asks first.
#pragma once

#include "catalog/tool_options.h"
#include "editor/pdf_editor.h"

#include <QObject>
#include <QPointer>
#include <QSize>

#include <filesystem>
#include <memory>
#include <vector>

class QWidget;

namespace quarrix::editor {

class EditorPdfView;
class EditorWindowDialogs;
class PageRenderCache;
class PdfEditorView;
class SignatureLibrary;

class PdfEditorWindow : public QObject {
    Q_OBJECT

public:
    static constexpr int maximumPerRequest = 5;
    // The window's first size and its least, each cut down to what a smaller screen has room for.
    static constexpr QSize defaultSize{1180, 860};
    static constexpr QSize designedMinimumSize{960, 600};
    // Each further editor opens this far right of and below the last one, where the screen has room.
    static constexpr int cascadeOffset = 28;

    // Opens up to five of the files, each in its own window (or brings an open one forward), and
    // says how many were left out. `options` choose where copies are saved.
    static void open(const std::vector<std::filesystem::path>& files, const ToolOptions& options);
    static bool isAnyOpen();
    // Asks, window by window, about unsaved changes; false when the user cancelled the quit.
    static bool confirmQuit();
    static const std::vector<std::unique_ptr<PdfEditorWindow>>& editors();
    // The signature library every editor shares; tests give one of their own.
    static void setSignatureLibrary(std::shared_ptr<SignatureLibrary> library);

    ~PdfEditorWindow() override;

    PdfEditor& editor() const { return *m_editor; }
    QWidget* window() const { return m_window; }
    EditorPdfView& pageView() const { return *m_pageView; }
    PdfEditorView& rootView() const { return *m_rootView; }
    UndoManager& undoManager() { return m_undo; }
    PageRenderCache& renderCache() const { return *m_cache; }

    // Whether the window may close now; asks to save unsaved changes.
    bool windowShouldClose();
    // Shows the model's state now instead of on the next turn of the event loop.
    void refreshNow();

private:
    PdfEditorWindow(std::unique_ptr<EditorWindowDialogs> dialogs, std::unique_ptr<PdfEditor> editor);
    static bool openOne(const std::filesystem::path& file, const ToolOptions& options);
    void scheduleRefresh();
    void followSignatureSheet();
    void windowDidClose();

    std::unique_ptr<EditorWindowDialogs> m_dialogs;
    UndoManager m_undo;  // outlives the editor, whose destructor stops observing it
    std::unique_ptr<PdfEditor> m_editor;
    std::unique_ptr<PageRenderCache> m_cache;
    QPointer<QWidget> m_window;
    EditorPdfView* m_pageView = nullptr;
    PdfEditorView* m_rootView = nullptr;
    QPointer<QWidget> m_signatureSheet;
    bool m_refreshPending = false;
    std::shared_ptr<SignatureLibrary> m_library;
};

}  // namespace quarrix::editor
