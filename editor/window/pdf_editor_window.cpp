/*
 * Opens PDFs in editor windows, keeps the open ones in a registry that owns them, and takes them
 * apart again on closing. Each controller joins an editor, its dialogs, the render cache and the
 * views. A change in the editor reaches the views through one delayed refresh, however many
 * changes come together. Closing first asks about unsaved changes inside the close event; leaving
 * the registry and deletion follow later from the event loop, so that no object is destroyed while
 * one of its own methods runs.
 */
#include "editor/window/pdf_editor_window.h"

#include "editor/signature_library.h"
#include "editor/window/editor_page_view.h"
#include "editor/window/editor_sheets.h"
#include "editor/window/editor_window_dialogs.h"
#include "editor/window/page_render_cache.h"
#include "editor/window/pdf_editor_view.h"
#include "look/focus_ring.h"
#include "look/screen_fit.h"
#include "platform/desktop/file_revealer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace quarrix::editor {

namespace {

void closeAll();

// The first call sets up the closing at exit, exactly once, so the application object must exist
// by then. The post routine also covers an application destroyed without aboutToQuit; the second
// run of closeAll() finds nothing to do.
std::vector<std::unique_ptr<PdfEditorWindow>>& registry() {
    static std::vector<std::unique_ptr<PdfEditorWindow>> editors = [] {
        // The windows go with the application, while it still exists: never at the process's exit.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, closeAll);
        qAddPostRoutine(closeAll);
        return std::vector<std::unique_ptr<PdfEditorWindow>>();
    }();
    return editors;
}

void closeAll() {
    // The windows are taken out first, so whatever runs during their destruction already sees an
    // empty registry.
    auto editors = std::move(registry());
    registry().clear();
    editors.clear();
}

std::shared_ptr<SignatureLibrary>& sharedLibrary() {
    static std::shared_ptr<SignatureLibrary> library;
    return library;
}

// Makes two spellings of one path comparable: /a/b/../c.pdf becomes /a/c.pdf. It works on the text
// alone and does not follow symbolic links.
std::filesystem::path standardised(const std::filesystem::path& file) {
    return std::filesystem::absolute(file).lexically_normal();
}

QString name(const std::filesystem::path& file) { return QString::fromStdString(file.filename().string()); }

// The editor's window: it asks its controller before closing, and its least size follows the
// room on whichever screen it is on.
class EditorWindowWidget : public QWidget {
public:
    using CloseCheck = std::function<bool()>;
    using Closed = std::function<void()>;
    EditorWindowWidget(CloseCheck shouldClose, Closed closed)
        : m_shouldClose(std::move(shouldClose)), m_closed(std::move(closed)) {
        fitMinimumToScreen();
        ScreenFit::keepOnScreenWhenShown(this);
    }

    void fitMinimumToScreen() { setMinimumSize(ScreenFit::fitted(PdfEditorWindow::designedMinimumSize, this)); }

protected:
    // A refusal keeps the window open. The closed callback runs inside this event, so it must not
    // delete the window directly; the controller passes one that waits for the event loop.
    void closeEvent(QCloseEvent* event) override {
        if (!m_shouldClose()) {
            event->ignore();
            return;
        }
        event->accept();
        m_closed();
    }

    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // Once shown, its frame is known and the room exact.
        fitMinimumToScreen();
        // The native window exists only from the first showing on. The flag keeps later showings
        // from connecting a second time.
        if (QWindow* handle = windowHandle(); handle && !m_followsScreen) {
            m_followsScreen = true;
            connect(handle, &QWindow::screenChanged, this, [this] { fitMinimumToScreen(); });
        }
    }

private:
    CloseCheck m_shouldClose;
    Closed m_closed;
    bool m_followsScreen = false;
};

// Shows an open editor's window at the front, on the screen even where the user left it off.
void bringForward(QWidget* window) {
    window->show();
    ScreenFit::bringOnScreen(window);
    window->raise();
    window->activateWindow();
}

}  // namespace

const std::vector<std::unique_ptr<PdfEditorWindow>>& PdfEditorWindow::editors() { return registry(); }

bool PdfEditorWindow::isAnyOpen() { return !registry().empty(); }

// Affects windows opened afterwards; each open one keeps the library it started with.
void PdfEditorWindow::setSignatureLibrary(std::shared_ptr<SignatureLibrary> library) {
    sharedLibrary() = std::move(library);
}

void PdfEditorWindow::open(const std::vector<std::filesystem::path>& files, const ToolOptions& options) {
    const size_t count = files.size();
    bool anyOpen = false;
    // openOne() stands before the ||, so every file up to the limit is tried even after one has
    // opened. With 7 files and a limit of 5, five are tried and the message counts 2.
    for (size_t i = 0; i < std::min<size_t>(count, maximumPerRequest); ++i) anyOpen = openOne(files[i], options) || anyOpen;
    if (count > size_t(maximumPerRequest)) {
        QWidget* front = registry().empty() ? nullptr : registry().back()->window();
        // The texts spell out the limit as 5, so they have to change together with
        // maximumPerRequest.
        editorPrompts().alert(front, QStringLiteral("Opened the first 5 PDFs"),
                              QStringLiteral("Edit PDF opens up to 5 at a time, so %1 weren’t opened. Open them when "
                                             "you’ve finished with these.")
                                  .arg(count - maximumPerRequest));
    }
    if (anyOpen && !registry().empty()) bringForward(registry().back()->window());
}

// Returns true if the file has a window afterwards, whether new or already open, and false if the
// editor could not be opened.
bool PdfEditorWindow::openOne(const std::filesystem::path& file, const ToolOptions& options) {
    const auto wanted = standardised(file);
    for (const auto& entry : registry()) {
        if (standardised(entry->editor().source()) == wanted) {
            bringForward(entry->window());
            return true;
        }
    }
    // Opening the editor already needs the dialogs, before there is a window; the same object then
    // passes to the controller and is given its window there.
    auto dialogs = std::make_unique<EditorWindowDialogs>();
    auto editor = PdfEditor::open(file, *dialogs, Defaults::standard(), options);
    if (!editor) return false;
    // Read before the new controller joins the registry, or it would find the new window itself.
    QWidget* previous = registry().empty() ? nullptr : registry().back()->window();
    std::unique_ptr<PdfEditorWindow> controller(new PdfEditorWindow(std::move(dialogs), std::move(editor)));
    QWidget* window = controller->window();
    // The frame is the window manager's and not known before the first show: the last editor's
    // frame, or a title bar's room, stands in for it.
    const QSize outer = window->size() + ScreenFit::frameExtra(previous ? previous : window);
    if (previous) {
        // Where the user left the last editor, which may be partly off the screen.
        const QRect area = ScreenFit::availableArea(previous);
        const QPoint cascaded = previous->frameGeometry().topLeft() + QPoint(cascadeOffset, cascadeOffset);
        window->move(ScreenFit::clampedPlace(cascaded, outer, area));
    } else if (const QRect area = ScreenFit::availableArea(window); !area.isEmpty()) {
        // Centres the first window with its frame: on an area of 1920 × 1080, an outer size of
        // 1000 × 800 goes to 459, 139. Without a known area the window system chooses the place.
        window->move(ScreenFit::clampedPlace(area.center() - QPoint(outer.width() / 2, outer.height() / 2), outer, area));
    }
    registry().push_back(std::move(controller));
    // The controller pointer has been moved away by now; the window pointer was fetched before
    // that.
    bringForward(window);
    return true;
}

PdfEditorWindow::PdfEditorWindow(std::unique_ptr<EditorWindowDialogs> dialogs, std::unique_ptr<PdfEditor> editor)
    : m_dialogs(std::move(dialogs)), m_editor(std::move(editor)) {
    // Made on first need if none was set, and then shared by all later windows.
    if (!sharedLibrary()) sharedLibrary() = std::make_shared<SignatureLibrary>(SignatureLibrary::defaultFile());
    m_library = sharedLibrary();
    m_editor->setSignatureLibrary(m_library.get());
    EditorWindowDialogs* dialogsView = m_dialogs.get();
    m_cache = std::make_unique<PageRenderCache>(
        [dialogsView](const std::filesystem::path& file) { return dialogsView->passwordFor(file); });
    auto* window = new EditorWindowWidget([this] { return windowShouldClose(); },
                                          [this] { QTimer::singleShot(0, this, [this] { windowDidClose(); }); });
    // The controller deletes the window in its destructor, so closing must not do it as well.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Qt shows its mark for unsaved changes in place of [*]; refreshNow() switches it.
    window->setWindowTitle(name(m_editor->source()) + QStringLiteral("[*] — Edit PDF"));
    m_window = window;
    m_pageView = new EditorPdfView(*m_editor, *m_cache, window);
    m_rootView = new PdfEditorView(*m_editor, *m_pageView, *m_cache, [](const std::filesystem::path& file) {
        DesktopFileRevealer().reveal({file});
    }, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_rootView);
    // The least size is applied last and so wins if the room on the screen is smaller.
    window->resize(defaultSize.boundedTo(ScreenFit::room(window)).expandedTo(window->minimumSize()));
    m_dialogs->setWindow(window);
    m_dialogs->setEditor(m_editor.get());
    m_dialogs->setPageView(m_pageView);
    // Saving, extracting and closing end typing in a field first, so its text is kept.
    m_editor->setFormEditingEnder([view = QPointer<EditorPdfView>(m_pageView)] {
        if (view) view->commitFormEditing();
    });

    // The page has the keyboard first: its keys move through the pages and move marks. A ring
    // shows where the keyboard is once it moves, as in every window of the program.
    m_pageView->setFocus();
    FocusRing::install();
    m_editor->attachUndoManager(&m_undo);
    m_editor->setChangeObserver([this] { scheduleRefresh(); });

    auto* undo = new QShortcut(QKeySequence::Undo, window);
    connect(undo, &QShortcut::activated, this, [this] {
        // Ending the typing may add a step to undo, so canUndo() is asked only afterwards.
        m_pageView->commitFormEditing();
        if (m_undo.canUndo()) m_undo.undo();
    });
    auto* redo = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")), window);
    connect(redo, &QShortcut::activated, this, [this] {
        if (m_undo.canRedo()) m_undo.redo();
    });
    auto* copy = new QShortcut(QKeySequence::Copy, window);
    connect(copy, &QShortcut::activated, this, [this] { m_pageView->copy(); });
    auto* close = new QShortcut(QKeySequence::Close, window);
    // This takes the same way as the title bar's button, including the question about unsaved
    // changes.
    connect(close, &QShortcut::activated, window, &QWidget::close);
    // Called directly, so the window has its contents before it is first shown.
    refreshNow();
}

// The observer goes first, so nothing during the teardown asks for a refresh. The window is
// deleted here, before the members, because its views hold references to the editor and the cache.
PdfEditorWindow::~PdfEditorWindow() {
    m_editor->setChangeObserver({});
    delete m_window.data();
}

// Several changes within one event lead to a single refresh. The timer is tied to this object and
// is dropped if it is destroyed first.
void PdfEditorWindow::scheduleRefresh() {
    if (m_refreshPending) return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] { refreshNow(); });
}

void PdfEditorWindow::refreshNow() {
    // Cleared before the work, so a change made during the refresh schedules another one instead
    // of being lost.
    m_refreshPending = false;
    m_pageView->editorChanged();
    m_rootView->refresh();
    m_window->setWindowModified(m_editor->isDirty());
    followSignatureSheet();
}

// Brings the sheet in line with the editor's state: opens it when signing starts, closes it when
// signing has ended, and does nothing when both agree, so it can run at every refresh.
void PdfEditorWindow::followSignatureSheet() {
    if (m_editor->showingSignatures() && !m_signatureSheet) {
        QDialog* sheet = editorSheets().makeSignatureSheet(*m_editor, m_window);
        if (!sheet) return;
        m_signatureSheet = sheet;
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->setWindowModality(Qt::WindowModal);
        // A sheet dismissed without an answer ends signing, as its own Cancel does.
        connect(sheet, &QDialog::finished, this, [this] {
            // When the editor itself ended signing, the state is already off and there is nothing
            // to cancel.
            if (m_editor->showingSignatures()) m_editor->cancelSignatures();
        });
        sheet->open();
    } else if (!m_editor->showingSignatures() && m_signatureSheet) {
        QPointer<QWidget> sheet = m_signatureSheet;
        // Forgotten before closing, so anything that closing sets off no longer finds a sheet.
        m_signatureSheet = nullptr;
        sheet->close();
    }
}

// Returns true if the window may close. Typing in a field is ended first, so that it counts as a
// change.
bool PdfEditorWindow::windowShouldClose() {
    m_pageView->commitFormEditing();
    if (!m_editor->isDirty()) return true;
    const auto& saved = m_editor->savedURL();
    const QString informative =
        saved ? QStringLiteral("They’re saved to “%1”. The original PDF isn’t changed.").arg(name(*saved))
              : QStringLiteral("They’re saved as a new copy. The original PDF isn’t changed.");
    switch (editorPrompts().askToSave(m_window, QStringLiteral("Save your changes to “%1”?").arg(name(m_editor->source())),
                                      informative)) {
    // The window closes only if saving succeeded; otherwise it stays open with its changes.
    case CloseChoice::Save: return m_editor->save();
    case CloseChoice::DontSave: return true;
    case CloseChoice::Cancel: return false;
    }
    return false;
}

// Asks window by window and stops at the first refusal. It only gives the answer and closes
// nothing itself.
bool PdfEditorWindow::confirmQuit() {
    // A copy: answering may not change the registry, but the walk must not depend on that.
    std::vector<PdfEditorWindow*> open;
    for (const auto& entry : registry()) open.push_back(entry.get());
    for (PdfEditorWindow* entry : open) {
        // Typing is ended before the check, so a window whose only change is in an open field is
        // asked about too. Windows without changes are not brought to the front.
        entry->m_pageView->commitFormEditing();
        if (!entry->m_editor->isDirty()) continue;
        entry->m_window->raise();
        entry->m_window->activateWindow();
        if (!entry->windowShouldClose()) return false;
    }
    return true;
}

void PdfEditorWindow::windowDidClose() {
    auto& editors = registry();
    const auto found = std::find_if(editors.begin(), editors.end(), [this](const auto& entry) { return entry.get() == this; });
    // Two closings before the timer fires lead to two calls; the second finds nothing and ends
    // here.
    if (found == editors.end()) return;
    // Out of the registry at once; the controller itself goes once this call has returned.
    std::unique_ptr<PdfEditorWindow> closing = std::move(*found);
    editors.erase(found);
    closing->m_window->hide();
    // Ownership is given up so that the pointer does not delete this object at the end of its own
    // method; the event loop does it later. Until then the hidden window stays out of sight.
    closing.release()->deleteLater();
}

}  // namespace quarrix::editor
