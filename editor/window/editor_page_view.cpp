/*
 * Shows the pages in one scrolling column and turns mouse, keys and menus into edits. layoutPages
 * makes slots from the page list and the zoom; pageTransform links page space (y up) to the
 * viewport for painting and hit tests alike. A press chooses the gesture by setting an anchor, a
 * drag page or a link; moves update it and the release ends it. Pages and marks belong to the
 * PdfEditor, and editorChanged brings the slots in line with it. Form text is typed in a child
 * widget laid over the page, which is committed before a scroll or zoom.
 */
#include "editor/window/editor_page_view.h"

#include "editor/window/editor_buttons.h"
#include "editor/window/mark_painter.h"
#include "editor/window/page_geometry.h"
#include "editor/window/page_render_cache.h"
#include "look/focus_ring.h"
#include "look/theme.h"
#include "platform/pdf/pdf_text_shaping.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyleHints>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quarrix::editor {

namespace {

// The kinds that lie over text. A left click looks through them to the text or mark below, while
// the context menu finds them.
bool isMarkup(const Annotation& annotation) {
    const auto kind = annotation.mark.kind;
    return kind == pdf::MarkKind::Highlight || kind == pdf::MarkKind::Underline || kind == pdf::MarkKind::StrikeOut;
}

// Edges count as inside. `grow` widens the box on all four sides in page units: 3 for marks, so
// that thin ones can be hit, and 0 for links and fields.
bool contains(const pdf::Rect& rect, pdf::Point point, double grow) {
    return point.x >= rect.x - grow && point.x <= rect.x + rect.width + grow && point.y >= rect.y - grow &&
           point.y <= rect.y + rect.height + grow;
}

// The corners may come in either order, so a drag can go in any direction: (10, 50) and (4, 20)
// give x 4, y 20, width 6, height 30.
pdf::Rect spanned(pdf::Point a, pdf::Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(a.x - b.x), std::abs(a.y - b.y)};
}

bool isBlank(const std::string& text) {
    // The unsigned char matters: isspace is undefined for the negative values that bytes of UTF-8
    // text can have as plain char. Empty text counts as blank.
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

bool isSpace(const pdf::Glyph& glyph) { return isBlank(glyph.text); }

// The union of two page rectangles; an empty first one is ignored.
pdf::Rect united(const pdf::Rect& a, const pdf::Rect& b) {
    // Both sides must be zero for the start value to be skipped; a glyph without width but with
    // height still counts. Without this test a union begun from an empty rectangle would reach
    // back to the page's origin.
    if (a.width <= 0 && a.height <= 0) return b;
    const double left = std::min(a.x, b.x), bottom = std::min(a.y, b.y);
    const double right = std::max(a.x + a.width, b.x + b.width), top = std::max(a.y + a.height, b.y + b.height);
    return {left, bottom, right - left, top - bottom};
}

// A multi-line text field: Return starts a new line, and leaving the field keeps what was typed.
class MultilineField : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Set once the field is filled and cleared by the view's destructor; while it is empty,
    // leaving the field does nothing.
    std::function<void()> left;

protected:
    void focusOutEvent(QFocusEvent* event) override {
        QPlainTextEdit::focusOutEvent(event);
        // Its own context menu takes the focus for a moment without ending the typing.
        if (left && event->reason() != Qt::PopupFocusReason) left();
    }
};

// What a field editor holds, when it is one that takes typing.
std::optional<std::string> typedText(const QWidget* editor) {
    // A combo box matches neither case and gives no value, so commitFormEditing closes it without
    // writing to the field.
    if (const auto* line = qobject_cast<const QLineEdit*>(editor)) return line->text().toStdString();
    if (const auto* lines = qobject_cast<const QPlainTextEdit*>(editor)) return lines->toPlainText().toStdString();
    return std::nullopt;
}

// A password field shows one bullet for each character, never the characters.
QString shownValue(const FormField& field) {
    const QString value = QString::fromStdString(field.value);
    return field.isPassword ? QString(value.size(), QChar(0x2022)) : value;
}

}  // namespace

EditorPdfView::EditorPdfView(PdfEditor& editor, PageRenderCache& cache, QWidget* parent)
    : QAbstractScrollArea(parent), m_editor(editor), m_cache(cache) {
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Without tracking, moves would arrive just while a button is held, and updateCursor would not
    // run on hover.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Its ring follows the rounded panel it fills.
    FocusRing::setShapeRadius(this, Theme::panelRadius - 3);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    verticalScrollBar()->setSingleStep(24);
    horizontalScrollBar()->setSingleStep(24);
    // paintPage draws what the cache has at that moment; this signal brings the repaint when more
    // is ready.
    connect(&m_cache, &PageRenderCache::updated, viewport(), qOverload<>(&QWidget::update));
    useThinScrollBars(this);
    layoutPages();
}

// An open form field loses its focus while the view is torn down: that must not commit into a
// document the view no longer stands for.
EditorPdfView::~EditorPdfView() {
    // `left` is a plain function and no connection, so disconnect does not reach it and the next
    // line clears it by hand.
    if (m_fieldEditor) disconnect(m_fieldEditor, nullptr, this, nullptr);
    if (auto* lines = dynamic_cast<MultilineField*>(m_fieldEditor.data())) lines->left = nullptr;
}

// Layout ----------------------------------------------------------------------------------------

void EditorPdfView::layoutPages() {
    const auto& pages = m_editor.pages();
    // Starts at 1 so that the division below holds without pages too. Widths are taken as turned,
    // so a landscape page can be the one that sets the scale.
    double widest = 1;
    for (const PageRef& page : pages) widest = std::max(widest, turnedSize(*page).width());
    if (m_fitWidth) {
        const double available = std::max(80.0, viewport()->width() - 2 * margin);
        // An available width of 918 and a widest page of 612 give a scale of 1.5, if the limits
        // allow it. At a fixed zoom m_scale stays as it was.
        m_scale = std::clamp(available / widest, minimumScale, maximumScale);
    }
    m_slots.clear();
    double y = margin;
    const double documentWidth = widest * m_scale + 2 * margin;
    for (const PageRef& page : pages) {
        const QSizeF size = turnedSize(*page) * m_scale;
        // Whole pixels, so the tiles of a page meet without seams.
        const QRectF rect(std::round((documentWidth - size.width()) / 2), std::round(y), std::round(size.width()),
                          std::round(size.height()));
        // The rotation is stored beside the page because the page object itself changes when it is
        // turned; editorChanged compares the two to notice that.
        m_slots.push_back({page, page->rotation, rect});
        y = rect.bottom() + pageGap;
    }
    m_documentSize = QSizeF(documentWidth, y - pageGap + margin);
    // Has to follow the slots and the document size: a smaller range can move a scroll bar, which
    // calls scrollContentsBy and from there updateCurrentPage, and that reads the slots.
    updateScrollBars();
    viewport()->update();
}

void EditorPdfView::updateScrollBars() {
    const QSize view = viewport()->size();
    // Rounded up so that the last part of a pixel can still be scrolled to. A document smaller
    // than the view gets the range 0 to 0.
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_documentSize.width())) - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(m_documentSize.height())) - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

QPointF EditorPdfView::documentOrigin() const {
    const double spare = viewport()->width() - m_documentSize.width();
    // A document narrower than the view is centred, a wider one follows the scroll bar: 800 in a
    // view of 1000 gives 100, and 1200 scrolled by 150 gives -150. Whole pixels here keep the page
    // rectangles on whole pixels.
    const double x = spare > 0 ? std::round(spare / 2) : -horizontalScrollBar()->value();
    return {x, double(-verticalScrollBar()->value())};
}

int EditorPdfView::slotOf(const PageRef& page) const {
    // Pages are compared by reference and not by content. The result is -1 for a page that is no
    // longer laid out, and callers have to allow for that.
    for (size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].page == page) return int(i);
    return -1;
}

QRectF EditorPdfView::pageRect(const PageRef& page) const {
    const int slot = slotOf(page);
    return slot < 0 ? QRectF() : m_slots[size_t(slot)].rect.translated(documentOrigin());
}

QTransform EditorPdfView::pageTransform(int slot) const {
    const PageSlot& entry = m_slots[size_t(slot)];
    const QPointF topLeft = entry.rect.topLeft() + documentOrigin();
    // QTransform applies the left factor first: the page is scaled and turned, then moved to its
    // place. The slot is not checked here, so callers pass a valid index.
    return pageToView(*entry.page, m_scale) * QTransform::fromTranslate(topLeft.x(), topLeft.y());
}

QPointF EditorPdfView::viewportPoint(const PageRef& page, pdf::Point point) const {
    const int slot = slotOf(page);
    return slot < 0 ? QPointF() : pageTransform(slot).map(QPointF(point.x, point.y));
}

pdf::Point EditorPdfView::pagePoint(const PageRef& page, QPointF viewportPoint) const {
    const int slot = slotOf(page);
    if (slot < 0) return {};
    // The exact inverse of the painting transform, so a point under the pointer is the point drawn
    // there at any zoom or turn.
    return toPdfPoint(pageTransform(slot).inverted().map(viewportPoint));
}

std::optional<EditorPdfView::PageHit> EditorPdfView::pageAt(QPointF point, bool nearest) const {
    int best = -1;
    double bestDistance = 0;
    const QPointF origin = documentOrigin();
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const QRectF rect = m_slots[i].rect.translated(origin);
        if (rect.contains(point)) {
            best = int(i);
            bestDistance = 0;
            break;
        }
        // How far the point lies outside the page on this axis, and 0 between its edges: a page
        // from 100 to 500 and a point at 80 give max(20, 0, -420) = 20.
        const double dx = std::max({rect.left() - point.x(), 0.0, point.x() - rect.right()});
        const double dy = std::max({rect.top() - point.y(), 0.0, point.y() - rect.bottom()});
        const double distance = std::hypot(dx, dy);
        if (best < 0 || distance < bestDistance) {
            best = int(i);
            bestDistance = distance;
        }
    }
    // Without `nearest` the point must lie on a page. With it the closest page answers, and the
    // point returned may lie outside that page; it is not pulled in. No pages means no hit in
    // either case.
    if (best < 0 || (!nearest && bestDistance > 0)) return std::nullopt;
    const PageRef& page = m_slots[size_t(best)].page;
    return PageHit{page, best, pagePoint(page, point)};
}

void EditorPdfView::updateCurrentPage() {
    if (m_slots.empty()) return;
    // The page that fills most of the view is the one being read.
    const double top = verticalScrollBar()->value();
    const double bottom = top + viewport()->height();
    int current = 0;
    double most = -1;
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const QRectF& rect = m_slots[i].rect;
        // Slots run from top to bottom, so nothing after this one can be in view.
        if (rect.top() > bottom) break;
        // The height of the page that shows; it is negative for a page that lies above the view.
        const double shown = std::min(rect.bottom(), bottom) - std::max(rect.top(), top);
        // A later page must show at least half a pixel more to win, so two pages that show equally
        // settle on the first and rounding does not decide.
        if (shown > most + 0.5) {
            most = shown;
            current = int(i);
        }
    }
    const PageRef& page = m_slots[size_t(current)].page;
    if (page == m_editor.currentPage()) {
        m_reportedPage = page;
        return;
    }
    // Noted before go: if that call leads back to editorChanged, the page counts as known and the
    // view does not jump to its top while the user scrolls.
    m_reportedPage = page;
    m_editor.go(page);
}

void EditorPdfView::scrollToSlot(int slot) {
    // Lets callers pass slotOf's -1 without a test of their own.
    if (slot < 0 || slot >= int(m_slots.size())) return;
    verticalScrollBar()->setValue(int(m_slots[size_t(slot)].rect.top() - margin / 2));
}

void EditorPdfView::goToPage(const PageRef& page) {
    const int slot = slotOf(page);
    if (slot < 0) return;
    m_reportedPage = page;
    scrollToSlot(slot);
    // Comes after the scroll on purpose. A short last page cannot reach the top of the view, so
    // the scroll itself may report another page as current; this call settles on the one asked
    // for.
    m_editor.go(page);
}

void EditorPdfView::editorChanged() {
    const auto& pages = m_editor.pages();
    // A new layout is made just when the list of pages, their order or a rotation differs. Other
    // changes, such as a new mark, need the repaint alone.
    bool changed = pages.size() != m_slots.size();
    for (size_t i = 0; !changed && i < pages.size(); ++i)
        changed = pages[i] != m_slots[i].page || pages[i]->rotation != m_slots[i].rotation;
    if (changed) layoutPages();
    const PageRef current = m_editor.currentPage();
    // True when something other than this view's own scrolling changed the current page, such as a
    // choice made elsewhere; then the view follows.
    if (current && current != m_reportedPage) {
        m_reportedPage = current;
        scrollToSlot(slotOf(current));
    }
    // The view's copy of the selection goes when the editor no longer has one, or its tint would
    // stay on the page.
    if (m_selection && !m_editor.hasTextSelection()) m_selection.reset();
    viewport()->update();
}

// Zooming without a pointer holds a point in the middle, a third of the way down.
void EditorPdfView::setScale(double scale) { zoomAround(scale, QPointF(viewport()->width() / 2.0, viewport()->height() / 3.0)); }

// In and out use one factor, so a step each way returns to the same scale unless a limit cut one
// of them.
void EditorPdfView::zoomIn() { setScale(m_scale * 1.25); }
void EditorPdfView::zoomOut() { setScale(m_scale / 1.25); }

void EditorPdfView::fitWidth() {
    // The open field is a widget at a fixed place and would not follow the pages into the new
    // layout.
    commitFormEditing();
    // Taken before the layout, which can move the scroll bar and so change the current page.
    const PageRef current = m_editor.currentPage();
    m_fitWidth = true;
    layoutPages();
    scrollToSlot(slotOf(current));
}

void EditorPdfView::zoomAround(double scale, QPointF anchor) {
    commitFormEditing();
    scale = std::clamp(scale, minimumScale, maximumScale);
    // Must be found while the old scale and slots still stand. The nearest page is accepted, so
    // zooming over a margin or a gap works as well.
    const auto hit = pageAt(anchor, true);
    m_fitWidth = false;
    m_scale = scale;
    layoutPages();
    // Uses the device scale that paintPage will ask for from now on, so requests for tiles of the
    // old zoom do not hold up the new ones.
    m_cache.cancelTilesExcept(m_scale * devicePixelRatioF());
    if (!hit) return;
    // Keep the point under the anchor where it was.
    const QPointF moved = viewportPoint(hit->page, hit->point);
    // The bar moves by as much as the point did: if it went from 300 to 420 down the view, the bar
    // advances by 120. At the ends of the range the bar stops and the point shifts.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + int(std::round(moved.x() - anchor.x())));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + int(std::round(moved.y() - anchor.y())));
}

void EditorPdfView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const PageRef current = m_editor.currentPage();
    layoutPages();
    // In fit-width mode the scale changes with the window, so the old scroll value would point
    // elsewhere. At a fixed zoom the value still suits and is kept.
    if (m_fitWidth && current) scrollToSlot(slotOf(current));
    updateCurrentPage();
}

void EditorPdfView::scrollContentsBy(int, int) {
    // A field editor would stay in place while its page moves away beneath it, so it is closed
    // first. The distances are unused: the whole viewport is painted again from the scroll bars.
    commitFormEditing();
    viewport()->update();
    updateCurrentPage();
}

// Painting --------------------------------------------------------------------------------------

void EditorPdfView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    // The view sits in a rounded panel: pages scrolled into its corners stay inside them.
    QPainterPath corners;
    // Where a scroll bar shows, the clip reaches 20 points past that side. Its round corners then
    // fall outside the viewport, and the edge beside the bar stays square.
    corners.addRoundedRect(QRectF(viewport()->rect()).adjusted(0, 0, verticalScrollBar()->isVisible() ? 20 : 0,
                                                               horizontalScrollBar()->isVisible() ? 20 : 0),
                           Theme::panelRadius - 1, Theme::panelRadius - 1);
    painter.setClipPath(corners);
    const QRectF exposed = event->rect();
    const QPointF origin = documentOrigin();
    for (size_t i = 0; i < m_slots.size(); ++i) {
        const QRectF rect = m_slots[i].rect.translated(origin);
        // The 8 points leave room for the soft edge, which paintPage draws outside the sheet.
        if (rect.bottom() + 8 < exposed.top() || rect.top() - 8 > exposed.bottom()) continue;
        paintPage(painter, int(i), exposed);
    }
}

void EditorPdfView::paintPage(QPainter& painter, int slot, const QRectF& exposed) {
    const PageSlot& entry = m_slots[size_t(slot)];
    const EditorPage& page = *entry.page;
    const QRectF rect = entry.rect.translated(documentOrigin());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A soft edge under the sheet.
    for (int step = 1; step <= 3; ++step)
        painter.fillRect(rect.adjusted(-step, -step + 1, step, step + 1), QColor(0, 0, 0, 10));
    // Blank paper stands in until the preview is there.
    painter.fillRect(rect, Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_cache.content(page);  // its text, ready before the pointer asks
    const QImage preview = m_cache.preview(page);
    const double deviceScale = m_scale * devicePixelRatioF();
    const QRectF visible = rect.intersected(exposed);
    // Sharp tiles where the preview would be enlarged; the preview alone where it is enough.
    const bool wantsTiles = deviceScale > PageRenderCache::previewScale(page) * 1.05;
    // A null or 1 by 1 image holds no picture of the page; drawing it would at best spread one
    // colour over the whole sheet.
    if (!preview.isNull() && !(preview.width() == 1 && preview.height() == 1)) painter.drawImage(rect, preview);
    if (wantsTiles && !visible.isEmpty()) {
        // Tiles are counted in device pixels: one of 512 would cover 256 points on a screen with
        // ratio 2. A visible part from 300 to 700 would then need columns 1 to 2, and tiles
        // outside it are not asked for.
        const double tile = PageRenderCache::tileSize / devicePixelRatioF();
        const int firstColumn = std::max(0, int((visible.left() - rect.left()) / tile));
        const int lastColumn = int((visible.right() - rect.left()) / tile);
        const int firstRow = std::max(0, int((visible.top() - rect.top()) / tile));
        const int lastRow = int((visible.bottom() - rect.top()) / tile);
        // A tile's pixels match the screen's one to one, so smoothing could just soften text and
        // show the joins.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        for (int row = firstRow; row <= lastRow; ++row) {
            for (int column = firstColumn; column <= lastColumn; ++column) {
                const QImage image = m_cache.tile(page, deviceScale, column, row);
                if (image.isNull() || image.width() == 1) continue;
                // Sized from the image and not from `tile`, since a tile at the right or bottom
                // edge may be smaller and would be stretched.
                const QRectF target(rect.left() + column * tile, rect.top() + row * tile,
                                    image.width() / devicePixelRatioF(), image.height() / devicePixelRatioF());
                painter.drawImage(target, image);
            }
        }
    }
    painter.setClipRect(rect);
    // From here until restore, coordinates are in page space. The clip above was set first because
    // its rectangle is in view coordinates.
    painter.setTransform(pageTransform(slot), true);
    // Form fields get the tint readers give them, so they can be found.
    if (editorSheets().hasForm(m_editor)) {
        for (const FormField& field : editorSheets().formFields(m_editor, entry.page)) {
            // A password field is always drawn here: the file's own drawing of it may show the
            // characters.
            if (field.isEdited || (field.isPassword && !field.value.empty())) paintFieldValue(painter, field);
            // Laid over the value drawn above, so filled and empty fields carry the same tint.
            painter.fillRect(toQRect(field.bounds), QColor(64, 120, 230, 28));
        }
    }
    for (const AnnotationRef& annotation : page.annotations) paintMark(painter, *annotation);
    // The shape or stroke still being dragged goes above the finished marks, and just on the page
    // where the drag began.
    if (m_preview && m_dragPage == entry.page) paintMark(painter, *m_preview);
    if (m_selection) {
        const QColor tint = withAlpha(Theme::accent(), 0.28);
        for (const SelectionLine& line : m_selection->lines)
            if (line.page == entry.page) painter.fillRect(toQRect(line.bounds), tint);
    }
    // Ends page space and the clip to the sheet, so the frame below can reach past the paper and
    // keeps its thickness at any zoom.
    painter.restore();
    // The dashed frame around the selected mark, 4 points outside it, drawn in view space.
    const AnnotationRef& selected = m_editor.selectedAnnotation();
    if (selected && m_editor.pageOf(selected) == entry.page) {
        const QRectF frame = pageTransform(slot).mapRect(toQRect(selected->mark.bounds)).adjusted(-4, -4, 4, 4);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Theme::purple(), 1.5);
        pen.setDashPattern({5, 3});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), 4, 4);
        painter.restore();
    }
}

void EditorPdfView::paintMark(QPainter& painter, const Annotation& annotation) const {
    // The prefix is needed: inside the class the plain name would find this member again.
    editor::paintMark(painter, annotation.mark);
}

// Hit tests -------------------------------------------------------------------------------------

AnnotationRef EditorPdfView::editableAnnotation(const PageRef& page, pdf::Point point, bool includingMarkup) const {
    // Topmost first: the page's list draws from first to last.
    for (auto annotation = page->annotations.rbegin(); annotation != page->annotations.rend(); ++annotation) {
        // Markup is skipped and does not end the search, so a shape lying under a highlight is
        // still found.
        if (!includingMarkup && isMarkup(**annotation)) continue;
        if (contains((*annotation)->mark.bounds, point, 3)) return *annotation;
    }
    return nullptr;
}

const pdf::PageLink* EditorPdfView::linkAt(const PageHit& hit) {
    // The link returned points into the cache's content, so a caller that keeps it past the moment
    // makes a copy, as mousePressEvent does. When two links overlap, the first in the list wins.
    const pdf::PageContent* content = m_cache.content(*hit.page);
    if (!content) return nullptr;
    for (const pdf::PageLink& link : content->links)
        if (contains(link.bounds, hit.point, 0)) return &link;
    return nullptr;
}

void EditorPdfView::activate(const pdf::PageLink& link, const PageRef& from) {
    if (link.uri.empty()) {
        // A link inside the document leads to its page, wherever that page sits now.
        for (const PageRef& page : m_editor.pages()) {
            // Matched by source and by the index within it, not by position. If that page is there
            // twice the first one is shown, and if it was deleted the click does nothing.
            if (page->source == from->source && page->sourceIndex == link.targetPage) {
                goToPage(page);
                return;
            }
        }
        return;
    }
    // Only web and mail links leave the program: a PDF cannot start programs or open local files
    // through us.
    const QUrl url(QString::fromStdString(link.uri));
    const QString scheme = url.scheme().toLower();
    // An address without a scheme fails the test and nothing opens.
    if (url.isValid() && (scheme == "http" || scheme == "https" || scheme == "mailto")) QDesktopServices::openUrl(url);
}

std::optional<FormField> EditorPdfView::fieldAt(const PageHit& hit) const {
    // The field is handed out as a copy, so it stays valid while beginFieldEditing commits the
    // field before it.
    if (!editorSheets().hasForm(m_editor)) return std::nullopt;
    for (const FormField& field : editorSheets().formFields(m_editor, hit.page))
        if (contains(field.bounds, hit.point, 0)) return field;
    return std::nullopt;
}

void EditorPdfView::beginFieldEditing(const PageRef& page, const FormField& field) {
    // Must come first: m_fieldId still names the field that was open, and further down it is given
    // the new one.
    commitFormEditing();
    const int slot = slotOf(page);
    if (slot < 0) return;
    // The box around the field as it stands on a turned page, rounded outwards to whole pixels
    // because a widget cannot sit between them.
    const QRect place = pageTransform(slot).mapRect(toQRect(field.bounds)).toAlignedRect();
    // Copied because the handlers below run long after `field` is gone.
    const int id = field.id;
    if (field.isReadOnly) return;
    switch (field.kind) {
    case FormField::Kind::CheckBox:
        // A tick box changes at once, as one step.
        editorSheets().setFieldValue(m_editor, id, field.value.empty() ? "On" : "");
        return;
    case FormField::Kind::Radio:
        // Choosing a radio button turns the others of its group off; choosing it again keeps it.
        if (field.value.empty()) editorSheets().setFieldValue(m_editor, id, "On");
        return;
    case FormField::Kind::Choice: {
        auto* box = new QComboBox(viewport());
        for (const std::string& option : field.options) box->addItem(QString::fromStdString(option));
        // A value that is not among the options leaves the first one showing; nothing is recorded
        // until the user picks.
        box->setCurrentText(QString::fromStdString(field.value));
        box->setGeometry(place);
        connect(box, &QComboBox::activated, this, [this, box, id] {
            editorSheets().setFieldValue(m_editor, id, box->currentText().toStdString());
            // Another field may have been opened in the meantime, and its editor must not be
            // forgotten.
            if (m_fieldEditor == box) m_fieldEditor = nullptr;
            // Deleted later because this runs inside the box's own signal.
            box->deleteLater();
        });
        m_fieldEditor = box;
        m_fieldId = -1;  // a choice is recorded when picked
        box->show();
        box->showPopup();
        return;
    }
    case FormField::Kind::Text: {
        // Every keystroke reaches the model, which marks the document changed at once; the
        // "Fill Form" step is recorded when the typing ends.
        const auto typed = [this, id](const QString& text) { editorSheets().typeInField(m_editor, id, text.toStdString()); };
        QWidget* fieldEditor = nullptr;
        if (field.isMultiline) {
            auto* lines = new MultilineField(QString::fromStdString(field.value), viewport());
            lines->setFrameShape(QFrame::NoFrame);
            lines->setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(64,120,230,40); color: black; }"));
            lines->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            lines->moveCursor(QTextCursor::End);
            // Connected once the starting text is in place, so that filling the field does not
            // count as typing.
            connect(lines, &QPlainTextEdit::textChanged, this, [lines, typed] { typed(lines->toPlainText()); });
            lines->left = [this] { commitFormEditing(); };
            fieldEditor = lines;
        } else {
            auto* line = new QLineEdit(QString::fromStdString(field.value), viewport());
            line->setFrame(false);
            if (field.isPassword) line->setEchoMode(QLineEdit::Password);
            // 8226 is 0x2022, the bullet that shownValue draws, so a password looks the same while
            // it is typed and afterwards.
            line->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(64,120,230,40); color: black; "
                                               "lineedit-password-character: 8226; }"));
            connect(line, &QLineEdit::textEdited, this, typed);
            // Return is followed by editingFinished as well. The second commit finds no open field
            // and returns at once. The focus goes to the page, so its keys work again.
            connect(line, &QLineEdit::returnPressed, this, [this] {
                commitFormEditing();
                setFocus();
            });
            // Leaving the field for any other control keeps what was typed.
            connect(line, &QLineEdit::editingFinished, this, [this] { commitFormEditing(); });
            fieldEditor = line;
        }
        fieldEditor->setGeometry(place);
        // Both are set before the field takes the focus, so a commit finds the widget and its
        // field together.
        m_fieldEditor = fieldEditor;
        m_fieldId = id;
        fieldEditor->show();
        fieldEditor->setFocus();
        return;
    }
    }
}

void EditorPdfView::paintFieldValue(QPainter& painter, const FormField& field) const {
    // The page's own drawing of the field shows the value it was opened with: cover it and show
    // the value as filled in, in page space (y up).
    const QRectF box = toQRect(field.bounds);
    painter.save();
    painter.fillRect(box, Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    if (field.kind == FormField::Kind::CheckBox || field.kind == FormField::Kind::Radio) {
        const double side = std::min(box.width(), box.height());
        // A square of the shorter side in the middle of the field: a box of 20 by 12 gives a mark
        // of 12, centred.
        const QRectF mark(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        painter.setPen(QPen(Qt::black, std::max(0.5, side / 16)));
        painter.setBrush(Qt::NoBrush);
        if (field.kind == FormField::Kind::Radio) painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        else painter.drawRect(mark.adjusted(0.5, 0.5, -0.5, -0.5));
        // A non-empty value means ticked, whatever the text is; beginFieldEditing writes "On" or
        // nothing.
        if (!field.value.empty()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            // 28% off each side leaves a filled middle of 44%: about 5.3 in a mark of 12.
            const QRectF dot = mark.adjusted(side * 0.28, side * 0.28, -side * 0.28, -side * 0.28);
            if (field.kind == FormField::Kind::Radio) painter.drawEllipse(dot);
            else painter.drawRect(dot);
        }
    } else if (!field.value.empty()) {
        // Text sized to the field, as a form with automatic text size shows it, shaped and set in
        // the faces the saved copy draws it in, so joined letters and right-to-left words look
        // here as they will there.
        const double size = std::clamp(box.height() * 0.6, 4.0, 12.0);
        // The size follows the height within limits: 15 gives 9, 40 stops at 12 and 5 is raised to
        // 4.
        painter.setPen(Qt::black);
        // Intersected with the clip in force, so a long value ends at the field and still cannot
        // leave the sheet.
        painter.setClipRect(box, Qt::IntersectClip);
        if (field.isMultiline) {
            const pdf::TextBlock block = pdf::layoutText(shownValue(field).toStdString(), std::nullopt, size, std::max(1.0, box.width() - 4));
            // With y running up, bottom() is the field's upper edge on the page. The first
            // baseline lies 2 points and its own depth below that.
            paintTextBlock(painter, block, size, {box.left() + 2, box.bottom() - 2 - pdf::firstBaselineDepth(size)});
        } else {
            // Just the first line of the value is drawn here, because a single-line field has no
            // room for a second.
            const QString text = shownValue(field).section(QLatin1Char('\n'), 0, 0);
            // One line, never broken: the field scrolls rather than wraps.
            const pdf::TextBlock block = pdf::layoutText(text.toStdString(), std::nullopt, size, 1e6);
            // The baseline sits a little below the middle, which centres the letters by eye: 3.5
            // points at size 10.
            paintTextBlock(painter, block, size, {box.left() + 2, box.center().y() - size * 0.35});
        }
    }
    painter.restore();
}

void EditorPdfView::commitFormEditing() {
    if (!m_fieldEditor) return;
    // The member is emptied before anything else happens. Hiding the field takes its focus away,
    // and the signal that follows calls this method again; it then finds nothing open and returns.
    QPointer<QWidget> editor = m_fieldEditor;
    m_fieldEditor = nullptr;
    // The text is read while the widget still exists. A choice has the id -1 and gives no text, so
    // it is closed without a write.
    if (const auto text = typedText(editor.data()); text && m_fieldId >= 0)
        editorSheets().setFieldValue(m_editor, m_fieldId, *text);
    m_fieldId = -1;
    editor->hide();
    // This can run from a signal of the field itself, so the field must outlive the call.
    editor->deleteLater();
}

// Text selection --------------------------------------------------------------------------------

std::optional<EditorPdfView::Caret> EditorPdfView::caretAt(const PageHit& hit, bool nearest) {
    const pdf::PageContent* content = m_cache.content(*hit.page);
    // Without text there is no caret: a press on a scanned page then starts no selection.
    if (!content || content->lines.empty()) return std::nullopt;
    const pdf::Point point = hit.point;
    int best = -1;
    double bestDistance = 0;
    for (size_t i = 0; i < content->lines.size(); ++i) {
        const pdf::Rect& box = content->lines[i].bounds;
        const double dy = std::max({box.y - point.y, 0.0, point.y - (box.y + box.height)});
        const double dx = std::max({box.x - point.x, 0.0, point.x - (box.x + box.width)});
        const double distance = dy * 4 + dx;  // the line the pointer is level with wins
        if (best < 0 || distance < bestDistance) {
            best = int(i);
            bestDistance = distance;
        }
    }
    if (!nearest && bestDistance > 0) return std::nullopt;
    const auto& glyphs = content->lines[size_t(best)].glyphs;
    // The caret is a gap between glyphs, from 0 to their number, and counts those whose middle
    // lies left of the point. With glyphs 10 wide from 0, a point at 27 gives 3 and one at 23
    // gives 2.
    int glyph = 0;
    while (glyph < int(glyphs.size()) &&
           glyphs[size_t(glyph)].bounds.x + glyphs[size_t(glyph)].bounds.width / 2 < point.x)
        ++glyph;
    return Caret{hit.index, best, glyph};
}

void EditorPdfView::selectBetween(Caret anchor, Caret focus) {
    // A drag may run backwards; from here on the anchor is the earlier end. The later caret is not
    // included, since it marks the gap before its glyph.
    if (focus < anchor) std::swap(anchor, focus);
    TextSelection selection;
    for (int slot = anchor.page; slot <= focus.page && slot < int(m_slots.size()); ++slot) {
        const PageRef& page = m_slots[size_t(slot)].page;
        const pdf::PageContent* content = m_cache.content(*page);
        if (!content) continue;
        // The first page starts at the anchor's line and the last stops at the focus's; pages
        // between them are taken whole. The same rule then sets the first and last glyph of each
        // line.
        const int firstLine = slot == anchor.page ? anchor.line : 0;
        const int lastLine = slot == focus.page ? focus.line : int(content->lines.size()) - 1;
        for (int line = firstLine; line <= lastLine && line < int(content->lines.size()); ++line) {
            const auto& glyphs = content->lines[size_t(line)].glyphs;
            const int begin = slot == anchor.page && line == anchor.line ? anchor.glyph : 0;
            const int end = slot == focus.page && line == focus.line ? focus.glyph : int(glyphs.size());
            // A caret at the end of a line, or an empty line, adds neither a rectangle nor a line
            // break.
            if (end <= begin) continue;
            pdf::Rect bounds;
            std::string text;
            for (int i = begin; i < end; ++i) {
                bounds = united(bounds, glyphs[size_t(i)].bounds);
                text += glyphs[size_t(i)].text;
            }
            if (!selection.lines.empty()) selection.text += "\n";
            // The glyphs run as drawn, left to right; the text goes back to the order it was typed.
            selection.text += pdf::typedOrder(text);
            // The first character's size, baseline and font, so new words can take its place.
            const pdf::Glyph& first = glyphs[size_t(begin)];
            std::optional<pdf::FontFace> face;
            // A font index outside the list leaves the face empty instead of reading past the end.
            if (first.font >= 0 && size_t(first.font) < content->fonts.size()) face = content->fonts[size_t(first.font)];
            selection.lines.push_back({page, bounds, first.size, pdf::Point{first.originX, first.originY}, face});
        }
    }
    // Both carets in one gap select nothing, so a drag back to its start removes the selection it
    // had made.
    if (selection.lines.empty()) {
        clearTextSelection();
        return;
    }
    // The view keeps a copy for its tint and for Copy, while the editor gets the one that marking
    // and text editing work on.
    m_selection = selection;
    m_editor.setSelection(std::move(selection));
    viewport()->update();
}

void EditorPdfView::selectWordOrLine(const PageHit& hit, bool wholeLine) {
    const auto caret = caretAt(hit, false);
    if (!caret) return;
    // The content can be used without a test because caretAt has just found a line in it.
    const auto& glyphs = m_cache.content(*hit.page)->lines[size_t(caret->line)].glyphs;
    int begin = 0;
    int end = int(glyphs.size());
    if (!wholeLine) {
        // The word under the pointer: the run of non-space characters around the caret.
        int at = std::min(caret->glyph, int(glyphs.size()) - 1);
        // The right half of a word's last letter puts the caret after it, on the space. In "the
        // cat sat" a click there on the "t" of "cat" gives caret 7; one step back gives 6, and the
        // word runs from 4 to 7.
        if (at > 0 && caret->glyph > 0 && isSpace(glyphs[size_t(at)])) --at;
        if (isSpace(glyphs[size_t(at)])) return;
        begin = at;
        while (begin > 0 && !isSpace(glyphs[size_t(begin - 1)])) --begin;
        end = at + 1;
        while (end < int(glyphs.size()) && !isSpace(glyphs[size_t(end)])) ++end;
    }
    selectBetween({caret->page, caret->line, begin}, {caret->page, caret->line, end});
}

void EditorPdfView::clearTextSelection() {
    // With nothing selected on either side the editor is not called.
    if (!m_selection && !m_editor.hasTextSelection()) return;
    m_selection.reset();
    m_editor.setSelection(std::nullopt);
    viewport()->update();
}

QString EditorPdfView::selectedText() const { return m_selection ? QString::fromStdString(m_selection->text) : QString(); }

void EditorPdfView::copy() {
    // With no selection the clipboard keeps what it held.
    if (m_selection && !m_selection->text.empty()) QApplication::clipboard()->setText(selectedText());
}

// Pointer ---------------------------------------------------------------------------------------

void EditorPdfView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // A press in a margin or a gap goes to the nearest page, so a text selection can be started
    // beside the text.
    const auto hit = pageAt(event->position(), true);
    if (!hit) return;
    setFocus(Qt::MouseFocusReason);
    // Typed text is stored before the click is looked at, since a tick box or a new mark below
    // changes the document too.
    commitFormEditing();
    m_pressPoint = event->position();
    m_pointerMoved = false;
    const Mode mode = m_editor.mode();
    // A third click soon after a double click selects the whole line.
    const bool tripleClick = m_sinceDoubleClick.isValid() &&
                             m_sinceDoubleClick.elapsed() < QApplication::styleHints()->mouseDoubleClickInterval() &&
                             QLineF(m_doubleClickPoint, event->position()).length() < 6;
    // Used up at once, so a fourth click starts afresh instead of counting as another third.
    m_sinceDoubleClick.invalidate();
    switch (mode) {
    case Mode::Highlight:
    case Mode::Underline:
    case Mode::StrikeOut:
        // In these modes the press deals with text alone: marks and form fields under the pointer
        // are left alone.
        m_editor.selectAnnotation(nullptr);
        if (tripleClick) {
            selectWordOrLine(*hit, true);
            return;
        }
        clearTextSelection();
        m_selectionAnchor = caretAt(*hit, true);
        return;
    case Mode::Draw:
    case Mode::Rectangle:
    case Mode::WhiteOut:
        m_editor.selectAnnotation(nullptr);
        m_dragPage = hit->page;
        m_dragStart = hit->point;
        // The list starts with the pressed point, so in Draw mode a click without a move still
        // passes one point to addInk.
        m_dragPoints = {hit->point};
        return;
    case Mode::Select:
    case Mode::Text:
    case Mode::Sign:
        break;
    }
    // The order from here decides what a click hits: a form field, then an existing mark, then the
    // mode's own new text or signature, and a link or text last. Clicking a text box in Text mode
    // therefore selects it and adds no second one.
    if (const auto field = fieldAt(*hit)) {
        m_editor.selectAnnotation(nullptr);
        beginFieldEditing(hit->page, *field);
        return;
    }
    if (const AnnotationRef annotation = editableAnnotation(hit->page, hit->point, false)) {
        m_editor.selectAnnotation(annotation);
        m_dragPage = hit->page;
        m_dragStart = hit->point;
        // Does double duty: its presence tells the later handlers that this drag moves a mark, and
        // its value is the position handed to didMove.
        m_moveOrigin = annotation->mark.bounds;
        return;
    }
    m_editor.selectAnnotation(nullptr);
    if (mode == Mode::Text) {
        editorSheets().addText(m_editor, hit->point, hit->page);
        return;
    }
    if (mode == Mode::Sign) {
        m_editor.placeSignature(hit->point, hit->page);
        return;
    }
    if (tripleClick) {
        selectWordOrLine(*hit, true);
        return;
    }
    if (const pdf::PageLink* link = linkAt(*hit)) {
        // Copied out of the cache and followed on release, so a press that turns into a drag can
        // still drop it.
        m_pressedLink = *link;
        m_pressedLinkPage = hit->page;
        return;
    }
    clearTextSelection();
    m_selectionAnchor = caretAt(*hit, true);
}

void EditorPdfView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const auto hit = pageAt(event->position(), true);
    if (!hit) return;
    // Starts the time within which the next press counts as the third click.
    m_sinceDoubleClick.start();
    m_doubleClickPoint = event->position();
    const Mode mode = m_editor.mode();
    if (mode == Mode::Select || mode == Mode::Text || mode == Mode::Sign) {
        if (const AnnotationRef annotation = editableAnnotation(hit->page, hit->point, false)) {
            m_editor.selectAnnotation(annotation);
            if (editorSheets().isTextBox(*annotation))
                editorSheets().editTextBox(m_editor, annotation);
            return;
        }
        // In Text and Sign modes the first click has already placed something, so the second must
        // not place another.
        if (mode != Mode::Select) return;
    }
    if (modeInfo(mode).drags) {
        // The second click of a double click is one more dot, as two single clicks would be.
        mousePressEvent(event);
        return;
    }
    selectWordOrLine(*hit, false);
    // In a marking mode the word is marked at once, as it would be at the end of a drag.
    if (modeInfo(mode).marksText && m_editor.hasTextSelection()) m_editor.markSelection(mode);
}

void EditorPdfView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        updateCursor(event->position());
        return;
    }
    // Once 3 points away the press counts as a drag, even if the pointer comes back; a link is
    // then not followed.
    if (QLineF(m_pressPoint, event->position()).length() >= 3) m_pointerMoved = true;
    if (m_selectionAnchor) {
        const auto hit = pageAt(event->position(), true);
        if (!hit) return;
        if (const auto focus = caretAt(*hit, true)) selectBetween(*m_selectionAnchor, *focus);
        return;
    }
    if (!m_dragPage || !m_dragStart) return;
    // Measured on the page where the drag began, even when the pointer is over another one, so a
    // stroke or shape stays in one page's coordinates.
    const pdf::Point point = pagePoint(m_dragPage, event->position());
    const int slot = slotOf(m_dragPage);
    if (slot < 0) return;
    const QTransform transform = pageTransform(slot);
    const AnnotationRef& selected = m_editor.selectedAnnotation();
    if (selected && m_moveOrigin) {
        const QRectF before = transform.mapRect(toQRect(selected->mark.bounds));
        // The mark moves in place so that painting follows the pointer; the editor hears of it on
        // release. The position is worked out from where the drag began, so small errors do not
        // add up over many moves.
        selected->mark.bounds = {m_moveOrigin->x + point.x - m_dragStart->x, m_moveOrigin->y + point.y - m_dragStart->y,
                                 m_moveOrigin->width, m_moveOrigin->height};
        const QRectF after = transform.mapRect(toQRect(selected->mark.bounds));
        // Covers the old place and the new. The 8 points take in the dashed frame 4 points outside
        // the mark.
        viewport()->update(before.united(after).adjusted(-8, -8, 8, 8).toAlignedRect());
        return;
    }
    const QRectF before = m_preview ? transform.mapRect(toQRect(m_preview->mark.bounds)) : QRectF();
    switch (m_editor.mode()) {
    case Mode::Rectangle:
    case Mode::WhiteOut:
        // Built anew from both corners at each move, so the shape can also shrink or turn over.
        m_preview = m_editor.shapeForCurrentMode(spanned(*m_dragStart, point));
        break;
    case Mode::Draw:
        m_dragPoints.push_back(point);
        m_preview = PdfEditor::ink(m_dragPoints, m_editor.color(), m_editor.lineWidth());
        break;
    default:
        return;
    }
    if (m_editor.mode() == Mode::Draw && m_dragPoints.size() > 2) {
        // A stroke only grows at its end: repaint the last pieces, not the whole stroke.
        QRectF end;
        // The last three points cover the newest pieces. Each is given a size of 1 by 1 because
        // united ignores a null rectangle, which a bare point would be.
        for (size_t i = m_dragPoints.size() - 3; i < m_dragPoints.size(); ++i)
            end = end.united(QRectF(transform.map(QPointF(m_dragPoints[i].x, m_dragPoints[i].y)), QSizeF(1, 1)));
        const double grow = m_editor.lineWidth() * m_scale + 4;
        viewport()->update(end.adjusted(-grow, -grow, grow, grow).toAlignedRect());
        return;
    }
    const QRectF after = transform.mapRect(toQRect(m_preview->mark.bounds));
    viewport()->update((before.isNull() ? after : before.united(after)).adjusted(-4, -4, 4, 4).toAlignedRect());
}

void EditorPdfView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    // A text drag ends here. In Select mode the selection stays; in a marking mode it becomes a
    // mark, if any text was caught.
    if (m_selectionAnchor) {
        m_selectionAnchor.reset();
        const Mode mode = m_editor.mode();
        if (modeInfo(mode).marksText && m_editor.hasTextSelection()) m_editor.markSelection(mode);
        return;
    }
    if (m_pressedLink) {
        const pdf::PageLink link = *m_pressedLink;
        if (!m_pointerMoved && m_pressedLinkPage) activate(link, m_pressedLinkPage);
        m_pressedLink.reset();
        m_pressedLinkPage.reset();
        return;
    }
    finishGesture(event->position());
}

void EditorPdfView::finishGesture(QPointF viewportPoint) {
    if (!m_dragPage || !m_dragStart) return;
    m_preview.reset();
    const AnnotationRef selected = m_editor.selectedAnnotation();
    const PageRef page = m_dragPage;
    const pdf::Point start = *m_dragStart;
    const auto origin = m_moveOrigin;
    const std::vector<pdf::Point> points = m_dragPoints;
    // The drag is cleared, with its values kept in locals, before the editor is called. Whatever
    // that call sets off then finds no gesture under way.
    m_dragPage.reset();
    m_dragStart.reset();
    m_moveOrigin.reset();
    m_dragPoints.clear();
    if (selected && origin) {
        const pdf::Rect& now = selected->mark.bounds;
        // A click that merely selects a mark leaves it in place and so is not reported as a move.
        if (now.x != origin->x || now.y != origin->y) m_editor.didMove(selected, *origin);
        viewport()->update();
        return;
    }
    switch (m_editor.mode()) {
    case Mode::Rectangle:
    case Mode::WhiteOut: {
        const pdf::Rect rect = spanned(start, pagePoint(page, viewportPoint));
        // A click or a very thin drag leaves no shape: both sides must be over 3 page units.
        if (rect.width > 3 && rect.height > 3) m_editor.addShape(rect, page);
        break;
    }
    case Mode::Draw: m_editor.addInk(points, page); break;
    default: break;
    }
    viewport()->update();
}

void EditorPdfView::updateCursor(QPointF point) {
    const Mode mode = m_editor.mode();
    // Tested before any search on the page, since in these modes the cursor does not depend on
    // what lies below.
    if (modeInfo(mode).drags || mode == Mode::Sign) {
        viewport()->setCursor(Qt::CrossCursor);
        return;
    }
    if (mode == Mode::Text) {
        viewport()->setCursor(Qt::IBeamCursor);
        return;
    }
    // Needs a true hit, so margins and gaps show the arrow. Marks come before links and links
    // before text, in the same order as a press takes them.
    const auto hit = pageAt(point, false);
    if (hit && mode == Mode::Select) {
        if (editableAnnotation(hit->page, hit->point, false)) {
            viewport()->setCursor(Qt::OpenHandCursor);
            return;
        }
        if (linkAt(*hit)) {
            viewport()->setCursor(Qt::PointingHandCursor);
            return;
        }
    }
    viewport()->setCursor(hit && caretAt(*hit, false) ? Qt::IBeamCursor : Qt::ArrowCursor);
}

// Keys and menus --------------------------------------------------------------------------------

void EditorPdfView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    const bool command = event->modifiers() & Qt::ControlModifier;
    // Equal is accepted too because on many keyboards plus is its shifted form.
    if (command && (event->key() == Qt::Key_Plus || event->key() == Qt::Key_Equal)) {
        zoomIn();
        return;
    }
    if (command && event->key() == Qt::Key_Minus) {
        zoomOut();
        return;
    }
    if (command && event->key() == Qt::Key_0) {
        fitWidth();
        return;
    }
    // Page Down and Up, Home and End go from page to page, as the strip's keys do; the arrows
    // and the scroll bar stay for reading within a page.
    if (!(event->modifiers() & ~Qt::KeypadModifier) && !m_slots.empty()) {
        const int last = int(m_slots.size()) - 1;
        // If the current page is not laid out, counting starts from the first page.
        const int current = std::max(0, slotOf(m_editor.currentPage()));
        std::optional<int> next;
        switch (event->key()) {
        case Qt::Key_PageUp: next = std::max(0, current - 1); break;
        case Qt::Key_PageDown: next = std::min(last, current + 1); break;
        case Qt::Key_Home: next = 0; break;
        case Qt::Key_End: next = last; break;
        default: break;
        }
        if (next) {
            goToPage(m_slots[size_t(*next)].page);
            return;
        }
    }
    const AnnotationRef selected = m_editor.selectedAnnotation();
    if (selected) {
        double dx = 0, dy = 0;
        switch (event->key()) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Down: dy = -1; break;
        case Qt::Key_Up: dy = 1; break;
        default: break;
        }
        // Page space runs up, and so does the up arrow, whatever turn the page has on screen.
        if (dx != 0 || dy != 0) {
            // One page unit, or ten with Shift held.
            const double step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
            const pdf::Rect previous = selected->mark.bounds;
            selected->mark.bounds.x += dx * step;
            selected->mark.bounds.y += dy * step;
            // The bounds are changed first and the old ones handed over, as at the end of a drag.
            // Each key press reports a move of its own.
            m_editor.didMove(selected, previous);
            viewport()->update();
            return;
        }
        if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
            m_editor.deleteSelectedAnnotation();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            m_editor.selectAnnotation(nullptr);
            return;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

QMenu* EditorPdfView::makeContextMenu(QPoint point) {
    auto* menu = new QMenu(this);
    std::vector<QAction*> editing;
    const auto hit = pageAt(point, false);
    AnnotationRef found;
    // Markup is included here, unlike for a left click, so a highlight can be deleted from its
    // menu.
    if (hit) found = editableAnnotation(hit->page, hit->point, true);
    if (found) {
        // The Delete entry acts on the selected mark, so the one under the pointer has to be
        // selected before the menu opens.
        m_editor.selectAnnotation(found);
        if (editorSheets().isTextBox(*found)) {
            auto* edit = new QAction(QStringLiteral("Edit Text…"), menu);
            connect(edit, &QAction::triggered, this,
                    [this, found] { editorSheets().editTextBox(m_editor, found); });
            editing.push_back(edit);
        }
        auto* remove = new QAction(QStringLiteral("Delete"), menu);
        connect(remove, &QAction::triggered, this, [this] { m_editor.deleteSelectedAnnotation(); });
        editing.push_back(remove);
    } else if (m_selection && !isBlank(m_selection->text)) {
        auto* edit = new QAction(QStringLiteral("Edit Text…"), menu);
        connect(edit, &QAction::triggered, this, [this] { editorSheets().editSelectedText(m_editor); });
        editing.push_back(edit);
        for (Mode mode : {Mode::Highlight, Mode::Underline, Mode::StrikeOut}) {
            const QString title = mode == Mode::StrikeOut ? QStringLiteral("Strike Through")
                                                          : QString::fromUtf8(modeInfo(mode).title.data(),
                                                                              qsizetype(modeInfo(mode).title.size()));
            auto* mark = new QAction(title, menu);
            connect(mark, &QAction::triggered, this, [this, mode] { m_editor.markSelection(mode); });
            editing.push_back(mark);
        }
    }
    for (QAction* action : editing) menu->addAction(action);
    // The line is left out when nothing stands above it.
    if (!editing.empty()) menu->addSeparator();
    // The view's own entries.
    QAction* copyAction = menu->addAction(QStringLiteral("Copy"), this, [this] { copy(); });
    copyAction->setEnabled(m_selection.has_value());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Zoom In"), this, [this] { zoomIn(); });
    menu->addAction(QStringLiteral("Zoom Out"), this, [this] { zoomOut(); });
    menu->addAction(QStringLiteral("Fit Width"), this, [this] { fitWidth(); });
    return menu;
}

void EditorPdfView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu(event->pos());
    // popup returns while the menu is still open, so it has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void EditorPdfView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // One notch of a common wheel is 120 and zooms by 1.15; two give 1.3225 and a notch back
        // divides again. Finer wheels send parts of it: 60 gives about 1.07. The page under the
        // pointer keeps its place.
        const double steps = event->angleDelta().y() / 120.0;
        zoomAround(m_scale * std::pow(1.15, steps), event->position());
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

}  // namespace quarrix::editor
