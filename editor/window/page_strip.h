// The page strip: a thumbnail of every page with its number, the current page framed in the
// accent colour and kept in view, rows dragged to reorder the pages, files dropped between rows
// inserted there, a context menu per page, and two buttons to insert and extract pages. It holds
// no state of its own: it shows the editor's pages and calls its page operations. From the
// keyboard the arrows, Page Up and Down, Home and End go through the pages, and the menu key
// opens the current page's menu.
#pragma once

#include "editor/pdf_editor.h"

#include <QListWidget>
#include <QVariantAnimation>

namespace quarrix::editor {

class PageRenderCache;

class PageList : public QListWidget {
    Q_OBJECT

public:
    PageList(PdfEditor& editor, PageRenderCache& cache, QWidget* parent = nullptr);

    // Rebuilds the rows when the pages changed and follows the current page.
    void editorChanged();
    // The position a drop at `point` inserts at (0 … number of pages).
    int insertionIndex(QPoint point) const;
    QMenu* makeContextMenu(int row);
    // Hands a drop to the editor: rows of this list move, files are inserted.
    bool handleDrop(const QMimeData* data, QObject* source, QPoint point);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showContextMenu(int row, QPoint globalPosition);
    void showCurrentPageMenu();
    void rebuild();
    void scrollToCurrent(bool animated);

    PdfEditor& m_editor;
    PageRenderCache& m_cache;
    std::vector<PageRef> m_shown;
    std::vector<int> m_rotations;
    int m_current = -1;
    QVariantAnimation m_scroll;
};

// The strip with its buttons below.
QWidget* makePageStrip(PdfEditor& editor, PageRenderCache& cache, PageList** list, QWidget* parent = nullptr);

}  // namespace quarrix::editor
