// An editor window over a generated PDF, for the window tests: settings and signatures kept in
// the test's own folder, the window's alerts and questions answered by the test, and helpers that
// wait for the render threads and drive the page view with the pointer and keys.
#pragma once

#include "editor/editor_fixtures.h"
#include "editor/signature_library.h"
#include "editor/window/editor_page_view.h"
#include "editor/window/editor_window_dialogs.h"
#include "editor/window/page_render_cache.h"
#include "editor/window/pdf_editor_window.h"
#include "support/pdf_fixtures.h"
#include "support/qt_application.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

#include <QTest>
#include <QWidget>

#include <deque>

namespace quarrix::testing {

struct Prompted {
    QString message;
    QString informative;
};

struct EditorScene {
    TempFolder folder;
    ScopedEnvironment config{"XDG_CONFIG_HOME", (folder.path() / "config").string()};
    std::vector<Prompted> alerts;
    std::vector<Prompted> saveQuestions;
    std::deque<editor::CloseChoice> answers;

    EditorScene() {
        editor::PdfEditorWindow::setSignatureLibrary(std::make_shared<editor::SignatureLibrary>(std::nullopt));
        editor::editorPrompts().alert = [this](QWidget*, const QString& message, const QString& informative) {
            alerts.push_back({message, informative});
        };
        editor::editorPrompts().askToSave = [this](QWidget*, const QString& message, const QString& informative) {
            saveQuestions.push_back({message, informative});
            if (answers.empty()) return editor::CloseChoice::Cancel;
            const auto answer = answers.front();
            answers.pop_front();
            return answer;
        };
    }
    ~EditorScene() {
        // Whatever a test left open goes without questions.
        editor::editorPrompts().askToSave = [](QWidget*, const QString&, const QString&) {
            return editor::CloseChoice::DontSave;
        };
        while (editor::PdfEditorWindow::isAnyOpen()) {
            editor::PdfEditorWindow::editors().back()->window()->close();
            settle(5);
        }
        editor::editorPrompts() = {};
    }

    std::filesystem::path pdf(const std::string& name, const std::vector<FixturePage>& pages) {
        return writePdf(folder.path() / name, pages);
    }

    editor::PdfEditorWindow& open(const std::filesystem::path& file) {
        editor::PdfEditorWindow::open({file}, ToolOptions{});
        auto& window = *editor::PdfEditorWindow::editors().back();
        window.window()->resize(1180, 860);
        settle(20);
        idle(window);
        return window;
    }

    // Waits until the render threads have nothing left for this window.
    static void idle(editor::PdfEditorWindow& window) {
        pumpUntil([&] { return window.renderCache().pendingCount() == 0; });
        window.refreshNow();
    }
};

// Pointer gestures on the page view, at page points.
struct Pointer {
    editor::PdfEditorWindow& window;

    QWidget* viewport() const { return window.pageView().viewport(); }
    QPoint at(const editor::PageRef& page, pdf::Point point) const {
        return window.pageView().viewportPoint(page, point).toPoint();
    }
    void drag(const editor::PageRef& page, pdf::Point from, pdf::Point to, int steps = 8) {
        const QPoint start = at(page, from);
        const QPoint end = at(page, to);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, start);
        for (int step = 1; step <= steps; ++step) {
            const QPoint point = start + (end - start) * step / steps;
            QMouseEvent move(QEvent::MouseMove, point, viewport()->mapToGlobal(point), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(viewport(), &move);
        }
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, end);
        window.refreshNow();
    }
    void click(const editor::PageRef& page, pdf::Point point) {
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, at(page, point));
        window.refreshNow();
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&window.pageView(), key, modifiers);
        window.refreshNow();
    }
};

}  // namespace quarrix::testing
