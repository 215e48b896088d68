// The editor window's interactive costs on a heavy page, measured offscreen as a user would feel
// them: the time from a pointer move to the painted frame while drawing ink and while dragging a
// box (500 moves each), and the time from a zoom to every visible tile being sharp. With
// "thumbnails", the time to make the page strip's picture of every page instead.
//   editor_window_bench FILE [thumbnails]
#include "editor/signature_library.h"
#include "editor/window/editor_page_view.h"
#include "editor/window/page_render_cache.h"
#include "editor/window/pdf_editor_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace quarrix;
using namespace quarrix::editor;

void waitIdle(PdfEditorWindow& window, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    } while ((window.renderCache().pendingCount() > 0 || timer.elapsed() < 30) && timer.elapsed() < timeoutMs);
}

void report(const char* what, std::vector<double> frames) {
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double share) { return frames[std::min(frames.size() - 1, size_t(share * frames.size()))]; };
    std::printf("%-34s median %6.2f ms   p95 %6.2f ms   max %6.2f ms   (%zu frames, target under 16 ms)\n", what,
                at(0.5), at(0.95), frames.back(), frames.size());
}

void send(QWidget* target, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, point, target->mapToGlobal(point), button, buttons, {});
    QApplication::sendEvent(target, &event);
}

// Presses at `from`, moves 500 times along a wavy path, releases; the time of each move up to
// its painted frame.
std::vector<double> gesture(PdfEditorWindow& window, QPoint from) {
    QWidget* viewport = window.pageView().viewport();
    send(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    std::vector<double> frames;
    QElapsedTimer timer;
    for (int i = 1; i <= 500; ++i) {
        const QPoint point = from + QPoint(i % 250, int(60 * std::sin(i / 20.0)) + i / 5);
        timer.start();
        send(viewport, QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();  // the update request: the frame is painted here
        frames.push_back(timer.nsecsElapsed() / 1e6);
    }
    send(viewport, QEvent::MouseButtonRelease, from + QPoint(250, 100), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: editor_window_bench FILE [thumbnails]\n");
        return 64;
    }
    const bool thumbnails = argc == 3 && std::string(argv[2]) == "thumbnails";
    QApplication application(argc, argv);
    PdfEditorWindow::setSignatureLibrary(std::make_shared<SignatureLibrary>(std::nullopt));
    QElapsedTimer opening;
    opening.start();
    PdfEditorWindow::open({argv[1]}, ToolOptions{});
    if (!PdfEditorWindow::isAnyOpen()) return 1;
    PdfEditorWindow& window = *PdfEditorWindow::editors().back();
    window.window()->resize(1180, 860);
    window.window()->show();
    waitIdle(window);
    std::printf("%-34s %8.1f ms\n", "open to every visible tile sharp", opening.nsecsElapsed() / 1e6);
    PdfEditor& editor = window.editor();
    EditorPdfView& view = window.pageView();
    if (thumbnails) {
        QElapsedTimer all;
        all.start();
        for (const PageRef& page : editor.pages()) window.renderCache().preview(*page);
        waitIdle(window, 600000);
        std::printf("%zu strip thumbnails: %.0f ms\n", editor.pages().size(), all.nsecsElapsed() / 1e6);
        return 0;
    }
    const PageRef page = editor.pages()[0];

    editor.setMode(Mode::Draw);
    report("ink preview, pointer to frame", gesture(window, view.viewportPoint(page, {100, 600}).toPoint()));

    editor.setMode(Mode::Rectangle);
    const QPoint corner = view.viewportPoint(page, {120, 560}).toPoint();
    send(view.viewport(), QEvent::MouseButtonPress, corner, Qt::LeftButton, Qt::LeftButton);
    send(view.viewport(), QEvent::MouseMove, corner + QPoint(160, 90), Qt::NoButton, Qt::LeftButton);
    send(view.viewport(), QEvent::MouseButtonRelease, corner + QPoint(160, 90), Qt::LeftButton, Qt::NoButton);
    editor.setMode(Mode::Select);
    report("live move of a box, pointer to frame", gesture(window, corner + QPoint(80, 45)));

    for (double factor : {2.0, 0.5}) {
        QElapsedTimer zoom;
        zoom.start();
        view.setScale(view.scale() * factor);
        QCoreApplication::processEvents();
        const double shown = zoom.nsecsElapsed() / 1e6;
        waitIdle(window);
        std::printf("zoom ×%-3.1f  first frame %6.1f ms   every visible tile sharp %7.1f ms\n", factor, shown,
                    zoom.nsecsElapsed() / 1e6);
    }
    return 0;
}
