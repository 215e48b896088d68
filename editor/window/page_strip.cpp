/*
 * Shows the editor's pages as a column of painted rows and turns clicks, keys, drops and menu
 * choices into calls on the editor. The rows carry no pictures or page data: the delegate looks up
 * the page with the same row number in the editor and takes its preview from the shared cache.
 * Input here never moves the frame round the current page directly. It asks the editor, and
 * editorChanged() must then be called to compare the editor's pages with the copies from the last
 * rebuild, remake the rows if they differ and scroll to the current one.
 */
#include "editor/window/page_strip.h"

#include "editor/window/editor_buttons.h"
#include "editor/window/mark_painter.h"
#include "editor/window/page_geometry.h"
#include "editor/window/page_render_cache.h"
#include "look/components.h"
#include "look/focus_ring.h"
#include "look/fonts.h"
#include "look/motion.h"
#include "look/theme.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace quarrix::editor {

namespace {

// The largest room for a thumbnail, in logical pixels. An upright page of 595 × 842 is limited by
// the height and becomes about 95 × 134; the same page on its side is limited by the width and
// becomes 104 × 73.
constexpr QSizeF thumbnailBox{104, 134};
constexpr int numberHeight = 14;

QSizeF thumbnailSize(const EditorPage& page) {
    const QSizeF size = turnedSize(page);
    // A page without a size has no proportions to keep, so it takes the whole box.
    if (size.isEmpty()) return thumbnailBox;
    return size.scaled(thumbnailBox, Qt::KeepAspectRatio);
}

// Paints each row from the editor's page: the thumbnail with the marks on it, and the number.
class PageRowDelegate : public QStyledItemDelegate {
public:
    PageRowDelegate(PdfEditor& editor, PageRenderCache& cache, QObject* parent)
        : QStyledItemDelegate(parent), m_editor(editor), m_cache(cache) {}

    // Rows differ in height with the shape of their page: a thumbnail 134 high gives 134 + 4 + 14
    // + 8 + 8 + 8 = 176, one 73 high gives 115. The spacing in paint() has to fit into this sum.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& pages = m_editor.pages();
        const int row = index.row();
        // The list follows the editor only in editorChanged(), so a row may briefly have no page
        // behind it; it then gets the height of a full box.
        const double height = row < int(pages.size()) ? thumbnailSize(*pages[size_t(row)]).height() : thumbnailBox.height();
        // Padding 4 around, the border room, the number below; 4 more as the row's inset.
        return {option.rect.width(), int(height) + 4 + numberHeight + 8 + 8 + 8};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto& pages = m_editor.pages();
        const int row = index.row();
        if (row >= int(pages.size())) return;
        const EditorPage& page = *pages[size_t(row)];
        // The frame follows the editor's current page, not the list's own selection, which serves
        // dragging only.
        const bool current = row == m_editor.currentPageIndex();
        const QSizeF size = thumbnailSize(page);
        // The thumbnail starts 12 below the row's top (8 here, 4 in the next step). In a row of
        // 176 it ends at 146, the number takes 154 to 168, and 8 stay free below.
        const QRectF area = QRectF(option.rect).adjusted(0, 8, 0, -4);
        const QRectF thumb(std::round(area.center().x() - size.width() / 2), area.top() + 4, std::round(size.width()),
                           std::round(size.height()));
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        // The shadow is a rectangle one pixel larger all round and one lower, so it shows one
        // pixel at the sides, two below and none above.
        painter->fillRect(thumb.translated(0, 1).adjusted(-1, -1, 1, 1), QColor(0, 0, 0, 30));
        painter->fillRect(thumb, Qt::white);
        // Asking is also what starts the work: a missing preview comes back null and is requested,
        // the paper stays white, and the cache's signal repaints the list when it arrives. Rows
        // that are never painted request nothing here.
        const QImage preview = m_cache.preview(page);
        if (!preview.isNull() && preview.width() > 1) painter->drawImage(thumb, preview);
        // The marks, small.
        painter->save();
        // The clip is set before the transform because its rectangle is in the list's coordinates.
        // It cuts off marks that reach over the page's edge.
        painter->setClipRect(thumb);
        // Page coordinates are scaled first and then moved to the thumbnail's corner; in the other
        // order the offset would be scaled too. Combining keeps the transform the painter came
        // with.
        painter->setTransform(pageToView(page, size.width() / turnedSize(page).width()) *
                                  QTransform::fromTranslate(thumb.left(), thumb.top()),
                              true);
        for (const AnnotationRef& annotation : page.annotations) paintMark(*painter, annotation->mark);
        painter->restore();
        if (current) {
            painter->setPen(QPen(Theme::accent(), 2.5));
            painter->setBrush(Qt::NoBrush);
            // Half the pen's width of 2.5 is taken off the distance of 4, so the stroke's outer
            // edge lies exactly 4 from the thumbnail and stays inside the room that sizeHint()
            // reserves.
            painter->drawRect(thumb.adjusted(-4 + 1.25, -4 + 1.25, 4 - 1.25, 4 - 1.25));
            // The list has the keyboard: its ring goes round the row the keys move.
            if (option.widget && FocusRing::isShown(option.widget))
                FocusRing::paint(*painter, QRectF(option.rect).adjusted(6, 2, -6, 0), Theme::smallRadius);
        }
        painter->setFont(Fonts::rounded(11, current ? QFont::Bold : QFont::Medium));
        painter->setPen(current ? Theme::accentText() : Theme::secondary());
        painter->drawText(QRectF(area.left(), thumb.bottom() + 8, area.width(), numberHeight), Qt::AlignCenter,
                          QString::number(row + 1));
        painter->restore();
    }

private:
    // Both are borrowed and must outlive the delegate.
    PdfEditor& m_editor;
    PageRenderCache& m_cache;
};

}  // namespace

PageList::PageList(PdfEditor& editor, PageRenderCache& cache, QWidget* parent)
    : QListWidget(parent), m_editor(editor), m_cache(cache) {
    // A view does not own its delegate; the parent given here deletes it.
    setItemDelegate(new PageRowDelegate(editor, cache, this));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListWidget { background: transparent; } QListWidget::item { background: transparent; }"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // Each row must be asked for its own height, since pages of different shapes give rows of
    // different heights.
    setUniformItemSizes(false);
    // The arrows, Page Up and Down, Home and End go through the pages here as in the page view.
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::setDrawsOwnRing(this);
    m_scroll.setDuration(200);
    m_scroll.setEasingCurve(QEasingCurve::OutCubic);
    // The animation only produces numbers; the scroll bar moves because each one is passed on to
    // it.
    connect(&m_scroll, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { verticalScrollBar()->setValue(value.toInt()); });
    // The signal does not say which page arrived, so the whole visible part is repainted.
    connect(&cache, &PageRenderCache::updated, viewport(), qOverload<>(&QWidget::update));
    useThinScrollBars(this);
    rebuild();
}

// Makes one row per page and notes what was shown. The rotations are copied as plain numbers
// because the noted pages may be the very objects the editor turns, and would then show the new
// rotation as well.
void PageList::rebuild() {
    clear();
    m_shown = m_editor.pages();
    m_rotations.clear();
    for (size_t row = 0; row < m_shown.size(); ++row) {
        m_rotations.push_back(m_shown[row]->rotation);
        auto* item = new QListWidgetItem(this);
        // The delegate paints everything and the item has no text, so a screen reader needs this
        // name.
        item->setData(Qt::AccessibleTextRole, QStringLiteral("Page %1").arg(row + 1));
        item->setToolTip(QStringLiteral("Page %1. Drag to move it; right-click for more.").arg(row + 1));
        // Items do not accept drops themselves: a drop belongs between two rows, never onto one.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
}

void PageList::editorChanged() {
    const auto& pages = m_editor.pages();
    bool changed = pages != m_shown;
    // Equal page lists have equal lengths, so the index also fits the noted rotations. Once a
    // difference is known the loop does not run.
    for (size_t i = 0; !changed && i < pages.size(); ++i) changed = pages[i]->rotation != m_rotations[i];
    if (changed) {
        // A turned page has another height: the rows are made afresh.
        rebuild();
        // Qt would lay out the new rows later; scrollToCurrent() below needs their places now.
        doItemsLayout();
    }
    const int current = m_editor.currentPageIndex();
    if (current != m_current) {
        const bool first = m_current < 0;
        m_current = current;
        // A new strip (a new window, or a new theme) shows the current row once it has its size.
        if (first) QTimer::singleShot(0, this, [this] { scrollToCurrent(false); });
        else scrollToCurrent(true);
    }
    // Marks may have changed without any change to the pages or the current row, so the rows are
    // painted again in any case.
    viewport()->update();
}

// Scrolls just far enough to show the whole current row, and not at all if it is already visible.
// In a view 400 high, a row from 350 to 525 has its bottom 126 below the last visible pixel, 399,
// so the list moves down by 126.
void PageList::scrollToCurrent(bool animated) {
    if (m_current < 0 || m_current >= count()) return;
    QListWidgetItem* row = item(m_current);
    const QRect place = visualItemRect(row);
    const QRect view = viewport()->rect();
    if (view.height() < place.height()) return;  // not laid out yet
    // Row places are relative to the visible part, so their distance from its edge can be added to
    // the present scroll value.
    int target = verticalScrollBar()->value();
    if (place.top() < view.top()) target += place.top() - view.top();
    else if (place.bottom() > view.bottom()) target += place.bottom() - view.bottom();
    else return;
    // An empty result means no motion, and the list jumps. Otherwise the animation runs with the
    // duration and curve set in the constructor.
    const auto how = Motion::gentle(animated ? std::optional(Animation::easeOut(200)) : std::nullopt);
    // A scroll still running must end first, or its next step would overwrite the value set here.
    m_scroll.stop();
    if (!how) {
        verticalScrollBar()->setValue(target);
        return;
    }
    m_scroll.setStartValue(verticalScrollBar()->value());
    m_scroll.setEndValue(target);
    m_scroll.start();
}

// The base class is not called, so the list's own key navigation and type-ahead search never run.
// A move past either end does nothing, yet the key counts as used.
void PageList::keyPressEvent(QKeyEvent* event) {
    const auto& pages = m_editor.pages();
    const int last = int(pages.size()) - 1;
    // With no pages, last is -1; the upper bound is then raised to 0 because clamp needs its
    // bounds in order. The range check at the end rejects every target in that case.
    const int current = std::clamp(m_editor.currentPageIndex(), 0, std::max(0, last));
    // Arrows on the number pad carry the keypad modifier and count as plain keys.
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    if ((plain && event->key() == Qt::Key_Menu) ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        showCurrentPageMenu();
        return;
    }
    std::optional<int> next;
    if (plain) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_PageUp: next = current - 1; break;
        case Qt::Key_Down:
        case Qt::Key_PageDown: next = current + 1; break;
        case Qt::Key_Home: next = 0; break;
        case Qt::Key_End: next = last; break;
        default: break;
        }
    }
    if (!next) {
        // No other key means anything here: the rows are the editor's pages, not a list of the
        // strip's own to select in.
        event->ignore();
        return;
    }
    if (*next >= 0 && *next <= last) m_editor.go(pages[size_t(*next)]);
}

// The delegate paints the focus ring inside the rows, so gaining or losing the focus has to
// repaint them.
void PageList::focusInEvent(QFocusEvent* event) {
    QListWidget::focusInEvent(event);
    viewport()->update();
}

void PageList::focusOutEvent(QFocusEvent* event) {
    QListWidget::focusOutEvent(event);
    viewport()->update();
}

// The base class goes first: it selects the pressed row and prepares a drag, and handleDrop()
// later reads that selection. A right click leaves the current page as it is.
void PageList::mousePressEvent(QMouseEvent* event) {
    QListWidget::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index.isValid() && index.row() < int(m_editor.pages().size()))
        m_editor.go(m_editor.pages()[size_t(index.row())]);
}

// The upper half of a row means before it, the lower half after it: for row 2 from y 352 to 527
// the middle is 439, so y 400 gives 2 and y 450 gives 3. Outside the rows, a point above the first
// gives 0 and other points give the end.
int PageList::insertionIndex(QPoint point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) return point.y() < 0 || count() == 0 ? 0 : (visualItemRect(item(0)).top() > point.y() ? 0 : count());
    const QRect place = visualRect(index);
    return point.y() < place.center().y() ? index.row() : index.row() + 1;
}

void PageList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this || event->mimeData()->hasUrls()) {
        // The base class starts the drag state that the drop indicator needs, but it refuses data
        // its model does not know, such as files. Accepting afterwards overrules that.
        QListWidget::dragEnterEvent(event);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void PageList::dragMoveEvent(QDragMoveEvent* event) {
    // The base class moves the indicator and scrolls near the edges; its refusal between rows or
    // for files is overruled here too.
    QListWidget::dragMoveEvent(event);
    if (event->source() == this || event->mimeData()->hasUrls()) event->accept();
}

bool PageList::handleDrop(const QMimeData* data, QObject* source, QPoint point) {
    // The position counts the rows as they stand before the move, the dragged ones included.
    const int destination = insertionIndex(point);
    if (source == this) {
        std::vector<int> rows;
        for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(index.row());
        if (rows.empty()) return false;
        // The selection gives its rows in no promised order.
        std::sort(rows.begin(), rows.end());
        m_editor.movePages(rows, destination);
        return true;
    }
    if (!data->hasUrls()) return false;
    std::vector<std::filesystem::path> files;
    // Links to anything but local files are skipped; if none is left, the drop is refused.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    if (files.empty()) return false;
    m_editor.insertPages(files, destination);
    return true;
}

void PageList::dropEvent(QDropEvent* event) {
    const bool handled = handleDrop(event->mimeData(), event->source(), event->position().toPoint());
    // Never a move for the list itself: the rows follow the editor's pages, and a reported move
    // would make the view remove the dragged rows on its own.
    event->setDropAction(Qt::CopyAction);
    if (handled) event->accept();
    else event->ignore();
    // The base class's drop handling is bypassed, so its clean-up is done here: without it the
    // view would stay in its drag state and keep showing the indicator.
    setState(QAbstractItemView::NoState);
    viewport()->update();
}

// Returns an empty menu, not null, for a row without a page. The list is its parent;
// showContextMenu() arranges its deletion on closing.
QMenu* PageList::makeContextMenu(int row) {
    auto* menu = new QMenu(this);
    const auto& pages = m_editor.pages();
    if (row < 0 || row >= int(pages.size())) return menu;
    // The actions keep the page itself, so they still reach it if its row changes while the menu
    // is open.
    const PageRef page = pages[size_t(row)];
    const int count = int(pages.size());
    menu->addAction(QStringLiteral("Rotate Left"), this, [this, page] { m_editor.rotate(page, -90); });
    menu->addAction(QStringLiteral("Rotate Right"), this, [this, page] { m_editor.rotate(page, 90); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Move Up"), this, [this, page] { m_editor.move(page, -1); })->setEnabled(row > 0);
    menu->addAction(QStringLiteral("Move Down"), this, [this, page] { m_editor.move(page, 1); })->setEnabled(row + 1 < count);
    menu->addSeparator();
    // These two go by position: for row 2, the third page, pages are inserted at 3, right after
    // it, and the text "3" is extracted.
    menu->addAction(QStringLiteral("Insert Pages from PDF…"), this, [this, row] { m_editor.choosePagesToInsert(row + 1); });
    menu->addAction(QStringLiteral("Extract This Page…"), this,
                    [this, row] { m_editor.extractPages(std::to_string(row + 1)); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete Page"), this, [this, page] { m_editor.deletePage(page); })
        ->setEnabled(m_editor.canDeletePage());
    return menu;
}

void PageList::contextMenuEvent(QContextMenuEvent* event) {
    // The pointer may be over another row, so the current page decides here.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        showCurrentPageMenu();
        return;
    }
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid()) return;
    showContextMenu(index.row(), event->globalPos());
}

// From the keyboard: the menu of the page the keys are on, over its row.
void PageList::showCurrentPageMenu() {
    const int current = m_editor.currentPageIndex();
    if (current >= 0 && current < count())
        showContextMenu(current, viewport()->mapToGlobal(visualItemRect(item(current)).center()));
}

void PageList::showContextMenu(int row, QPoint globalPosition) {
    if (row < 0 || row >= count()) return;
    QMenu* menu = makeContextMenu(row);
    // popup() returns at once, so the menu must live on after this call. Without deletion on
    // closing, each one would stay as a child of the list.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

// Builds the list over a divider and two buttons. The editor and cache are held by reference and
// must outlive the strip, which its parent owns; list may be null if the caller has no use for the
// pointer.
QWidget* makePageStrip(PdfEditor& editor, PageRenderCache& cache, PageList** list, QWidget* parent) {
    auto* strip = new QWidget(parent);
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(0);
    auto* pages = new PageList(editor, cache, strip);
    layout->addWidget(pages, 1);
    auto* divider = new SecondaryRule(0.6 * 0.35, strip);
    divider->setFixedHeight(1);
    layout->addWidget(divider);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 8);
    buttons->setSpacing(6);
    buttons->addStretch();
    auto* insert = new IconButton("doc.badge.plus", QStringLiteral("Insert pages from another PDF after this page"),
                                  IconButton::Shape::Capsule, strip);
    // The current page is read at the click, not when the button is made: on index 2 the new pages
    // go in at 3.
    QObject::connect(insert, &QAbstractButton::clicked, strip,
                     [&editor] { editor.choosePagesToInsert(editor.currentPageIndex() + 1); });
    auto* extract = new IconButton("square.and.arrow.up.on.square", QStringLiteral("Extract pages to a new PDF…"),
                                   IconButton::Shape::Capsule, strip);
    // No page range is given, unlike in the context menu, which names its page.
    QObject::connect(extract, &QAbstractButton::clicked, strip, [&editor] { editor.extractPages(std::nullopt); });
    buttons->addWidget(insert);
    buttons->addWidget(extract);
    buttons->addStretch();
    layout->addLayout(buttons);
    if (list) *list = pages;
    return strip;
}

}  // namespace quarrix::editor
