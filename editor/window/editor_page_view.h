// The editor's page view: every page of the document in one continuous column, fitted to the
// width or zoomed, drawn from the render cache's previews and sharp tiles, with the editor's marks
// painted over them. Pointer and keys become the current mode's editing operations on the model:
// text selection (drag, double and triple click) and copy, links, adding, selecting, moving and
// deleting marks, and form fields edited in place. The view keeps only the gesture in progress;
// every change goes through PdfEditor.
#pragma once

#include "editor/pdf_editor.h"
#include "editor/window/editor_sheets.h"
#include "platform/pdf/pdf_page_raster.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPointer>

#include <optional>
#include <vector>

class QMenu;

namespace quarrix::editor {

class PageRenderCache;

class EditorPdfView : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr double margin = 18;
    static constexpr double pageGap = 14;
    static constexpr double minimumScale = 0.1;
    static constexpr double maximumScale = 8;

    EditorPdfView(PdfEditor& editor, PageRenderCache& cache, QWidget* parent = nullptr);
    ~EditorPdfView() override;

    // Called after the model published a change: lays the pages out again when they changed,
    // scrolls to a page the model made current, and repaints.
    void editorChanged();

    void goToPage(const PageRef& page);
    double scale() const { return m_scale; }
    bool fitsWidth() const { return m_fitWidth; }
    void setScale(double scale);
    void zoomIn();
    void zoomOut();
    void fitWidth();

    QString selectedText() const;
    void copy();
    // Ends an in-place form edit, keeping what was typed.
    void commitFormEditing();
    QMenu* makeContextMenu(QPoint viewportPoint);

    // Where a page point shows in the viewport; the page's rectangle there.
    QPointF viewportPoint(const PageRef& page, pdf::Point point) const;
    QRectF pageRect(const PageRef& page) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct PageHit {
        PageRef page;
        int index = -1;
        pdf::Point point;  // page space
    };
    // A place between two characters of a page's text.
    struct Caret {
        int page = 0;
        int line = 0;
        int glyph = 0;
        auto operator<=>(const Caret&) const = default;
    };
    struct PageSlot {
        PageRef page;
        int rotation = 0;
        QRectF rect;  // document coordinates
    };

    void layoutPages();
    void updateScrollBars();
    QPointF documentOrigin() const;  // where the document's (0, 0) is in the viewport
    std::optional<PageHit> pageAt(QPointF viewportPoint, bool nearest) const;
    pdf::Point pagePoint(const PageRef& page, QPointF viewportPoint) const;
    QTransform pageTransform(int slot) const;  // page space → viewport
    int slotOf(const PageRef& page) const;
    void updateCurrentPage();
    void scrollToSlot(int slot);
    void zoomAround(double scale, QPointF anchor);

    AnnotationRef editableAnnotation(const PageRef& page, pdf::Point point, bool includingMarkup) const;
    const pdf::PageLink* linkAt(const PageHit& hit);
    void activate(const pdf::PageLink& link, const PageRef& from);
    std::optional<FormField> fieldAt(const PageHit& hit) const;
    void beginFieldEditing(const PageRef& page, const FormField& field);
    void paintFieldValue(QPainter& painter, const FormField& field) const;

    std::optional<Caret> caretAt(const PageHit& hit, bool nearest);
    void selectBetween(Caret anchor, Caret focus);
    void selectWordOrLine(const PageHit& hit, bool wholeLine);
    void clearTextSelection();

    void paintPage(QPainter& painter, int slot, const QRectF& exposed);
    void paintMark(QPainter& painter, const Annotation& annotation) const;
    void updateCursor(QPointF viewportPoint);
    void finishGesture(QPointF viewportPoint);

    PdfEditor& m_editor;
    PageRenderCache& m_cache;
    std::vector<PageSlot> m_slots;
    double m_scale = 1;
    bool m_fitWidth = true;
    QSizeF m_documentSize;
    PageRef m_reportedPage;  // the page this view last made current

    // The gesture in progress.
    PageRef m_dragPage;
    std::optional<pdf::Point> m_dragStart;
    std::vector<pdf::Point> m_dragPoints;
    std::optional<pdf::Rect> m_moveOrigin;
    AnnotationRef m_preview;
    std::optional<Caret> m_selectionAnchor;
    std::optional<pdf::PageLink> m_pressedLink;
    PageRef m_pressedLinkPage;
    bool m_pointerMoved = false;
    QPointF m_pressPoint;
    QElapsedTimer m_sinceDoubleClick;
    QPointF m_doubleClickPoint;

    // The text selection as shown (the model holds the same lines).
    std::optional<TextSelection> m_selection;

    // The field being edited in place.
    QPointer<QWidget> m_fieldEditor;
    int m_fieldId = -1;
};

}  // namespace quarrix::editor
