// The root view of an editor window: the toolbar row, the work area with the page strip beside
// the page view, and the footer row, on the window background. Built afresh in the new palette
// when the theme changes; the page view is the window's own and moves into the new build, so it
// keeps its page, zoom and selection. Tab goes through the controls as the window reads, top to
// bottom and left to right.
#pragma once

#include "editor/pdf_editor.h"
#include "look/follows_theme.h"
#include "look/pastel_background.h"

#include <QList>

#include <filesystem>
#include <functional>

class QAbstractButton;

namespace quarrix::editor {

class EditorFooter;
class EditorPdfView;
class EditorToolbar;
class PageList;
class PageRenderCache;

class EditorContent : public PastelBackground {
    Q_OBJECT

public:
    EditorContent(PdfEditor& editor, EditorPdfView& pageView, PageRenderCache& cache,
                  const std::function<void(const std::filesystem::path&)>& reveal, QWidget* parent = nullptr);
    void refresh();

    EditorToolbar* toolbar() const { return m_toolbar; }
    PageList* pageList() const { return m_pageList; }
    EditorFooter* footer() const { return m_footer; }

private:
    void orderTabStops();

    EditorToolbar* m_toolbar;
    PageList* m_pageList;
    QList<QAbstractButton*> m_stripButtons;
    EditorPdfView* m_pageView;
    EditorFooter* m_footer;
};

class PdfEditorView : public FollowsTheme {
    Q_OBJECT

public:
    PdfEditorView(PdfEditor& editor, EditorPdfView& pageView, PageRenderCache& cache,
                  std::function<void(const std::filesystem::path&)> reveal, QWidget* parent = nullptr);
    // Shows the editor's present state everywhere.
    void refresh();
    EditorContent* editorContent() const;
};

}  // namespace quarrix::editor
