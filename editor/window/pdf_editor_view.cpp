#include "editor/window/pdf_editor_view.h"

#include "editor/window/editor_footer.h"
#include "editor/window/editor_page_view.h"
#include "editor/window/editor_toolbar.h"
#include "editor/window/page_strip.h"
#include "look/theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quarrix::editor {

EditorContent::EditorContent(PdfEditor& editor, EditorPdfView& pageView, PageRenderCache& cache,
                             const std::function<void(const std::filesystem::path&)>& reveal, QWidget* parent)
    : PastelBackground(parent) {
    auto* layout = new QVBoxLayout(this);
    // The window has a title bar of its own here, so the content starts as close to it as to
    // the other edges.
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    m_toolbar = new EditorToolbar(editor, this);
    layout->addWidget(m_toolbar);
    auto* work = new QHBoxLayout;
    work->setSpacing(12);
    auto* stripSurface = new SurfaceWidget(SurfaceLevel::Panel, Theme::panelRadius, Border::Solid, this);
    stripSurface->setFixedWidth(140);
    auto* stripLayout = new QVBoxLayout(stripSurface);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    stripLayout->addWidget(makePageStrip(editor, cache, &m_pageList, stripSurface));
    work->addWidget(stripSurface);
    auto* viewSurface = new SurfaceWidget(SurfaceLevel::Panel, Theme::panelRadius, Border::Solid, this);
    auto* viewLayout = new QVBoxLayout(viewSurface);
    viewLayout->setContentsMargins(1, 1, 1, 1);
    pageView.setParent(viewSurface);
    viewLayout->addWidget(&pageView);
    pageView.show();
    work->addWidget(viewSurface, 1);
    layout->addLayout(work, 1);
    m_footer = new EditorFooter(editor, reveal, this);
    layout->addWidget(m_footer);
    m_stripButtons = stripSurface->findChildren<QAbstractButton*>();
    m_pageView = &pageView;
    orderTabStops();
}

void EditorContent::orderTabStops() {
    // Across the window as it reads: the toolbar, the strip and its buttons, the page, the footer.
    std::vector<QWidget*> stops = m_toolbar->tabStops();
    stops.push_back(m_pageList);
    stops.insert(stops.end(), m_stripButtons.begin(), m_stripButtons.end());
    stops.push_back(m_pageView);
    const std::vector<QWidget*> footer = m_footer->tabStops();
    stops.insert(stops.end(), footer.begin(), footer.end());
    // Qt orders only controls that take the focus now; which do changes with the mode (its style
    // controls, its mode button) and the status line (a link or not).
    std::erase_if(stops, [](const QWidget* stop) { return !(stop->focusPolicy() & Qt::TabFocus); });
    for (size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

void EditorContent::refresh() {
    m_toolbar->refresh();
    m_pageList->editorChanged();
    m_footer->refresh();
    orderTabStops();
}

PdfEditorView::PdfEditorView(PdfEditor& editor, EditorPdfView& pageView, PageRenderCache& cache,
                             std::function<void(const std::filesystem::path&)> reveal, QWidget* parent)
    : FollowsTheme([&editor, &pageView, &cache, reveal] { return new EditorContent(editor, pageView, cache, reveal); },
                   parent) {}

EditorContent* PdfEditorView::editorContent() const { return static_cast<EditorContent*>(content()); }

void PdfEditorView::refresh() {
    if (EditorContent* content = editorContent()) content->refresh();
}

}  // namespace quarrix::editor
