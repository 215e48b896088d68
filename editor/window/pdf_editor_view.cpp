#include "editor/window/pdf_editor_view.h"

#include "editor/window/editor_footer.h"
#include "editor/window/editor_page_view.h"
#include "editor/window/editor_toolbar.h"
#include "editor/window/page_strip.h"
#include "look/theme.h"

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
}

void EditorContent::refresh() {
    m_toolbar->refresh();
    m_pageList->editorChanged();
    m_footer->refresh();
}

PdfEditorView::PdfEditorView(PdfEditor& editor, EditorPdfView& pageView, PageRenderCache& cache,
                             std::function<void(const std::filesystem::path&)> reveal, QWidget* parent)
    : FollowsTheme([&editor, &pageView, &cache, reveal] { return new EditorContent(editor, pageView, cache, reveal); },
                   parent) {
    setMinimumSize(960, 600);
}

EditorContent* PdfEditorView::editorContent() const { return static_cast<EditorContent*>(content()); }

void PdfEditorView::refresh() {
    if (EditorContent* content = editorContent()) content->refresh();
}

}  // namespace quarrix::editor
