/*
 * Stacks a heading, a scrolled list of tools in folding sections and a fixed footer, and keeps
 * them in step with AppState. A click on a tool row only writes to AppState, whose signal leads
 * back to applySections, where rows are shown, hidden and marked. Folding goes through toggle,
 * which stores the new state and then runs the same applySections. Changes of scroll, range, size
 * or rows end in scheduleEdges, which merges them into one followEdges pass for the fades and
 * pills. Arrow keys arrive through eventFilter and scroll with revealRow, as a new selection does.
 */
#include "window/tool_sidebar.h"

#include "app/app_state.h"
#include "app/extension_probe.h"
#include "look/components.h"
#include "look/focus_ring.h"
#include "look/fonts.h"
#include "look/motion.h"
#include "look/pastel_background.h"
#include "look/theme.h"
#include "look/themed_label.h"
#include "window/main_window.h"
#include "look/scroll_column.h"
#include "window/sidebar_rows.h"
#include "window/tool_sidebar_model.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quarrix {

namespace {

constexpr int fadeLength = 36;
constexpr int pillPadding = 4;  // between a pill's capsule and the list's edge

// The scrolled rows; it paints their shadows, so they scroll with them.
class ListContent : public QWidget, public ShadowHost {
public:
    ListContent() { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    // A parent paints before its children, so the shadows end up beneath the rows that cast them.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintCastShadows(this, painter);
    }
};

// A missing value, or one that is not a string, reads as an empty string, so a damaged setting
// cannot make get throw.
std::string storedCollapsed(const Defaults& settings) {
    const auto stored = settings.value(ToolSidebarModel::collapsedKey);
    return stored && stored->is_string() ? stored->get<std::string>() : std::string();
}

}  // namespace

// The collapsed state is read from m_settings, which therefore has to be declared before
// m_collapsed in the class. makeList needs that state for its headers, and the rows it creates
// must exist before applySections looks them up.
ToolSidebar::ToolSidebar(AppState& state, Defaults settings, ExtensionProbe* probe, QWidget* parent)
    : SurfaceWidget(SurfaceLevel::Panel, Theme::panelRadius, Border::Solid, parent),
      m_state(state),
      m_settings(std::move(settings)),
      m_collapsed(storedCollapsed(m_settings)) {
    setFixedWidth(MainWindow::sidebarWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    column->addWidget(makeList(), 1);
    column->addWidget(makeFooter());

    // The pills are children of the sidebar but in no layout, so they float over the list;
    // placePills gives them their geometry.
    m_pillUp = new MoreToolsPill(true, this);
    m_pillDown = new MoreToolsPill(false, this);
    for (MoreToolsPill* pill : {m_pillUp, m_pillDown}) {
        pill->hide();
        connect(pill, &QAbstractButton::clicked, this, [this, up = pill->isUp()] {
            // Asked again at the click, since the list may have moved since the pill's count was
            // set. For a row 40 high at 600 in a viewport of 400, the down pill scrolls to 600 +
            // 40 - 400 = 240, which puts the row's lower edge on the list's.
            const auto hidden = up ? hiddenAbove() : hiddenBelow();
            if (hidden.empty()) return;
            // Up: the first hidden tool's row to the top edge; down: the last one's to the bottom.
            const SidebarRow* row = m_rows.at(up ? hidden.front() : hidden.back());
            const int top = row->mapTo(m_list->widget(), QPoint(0, 0)).y();
            scrollTo(up ? top : top + row->height() - m_list->viewport()->height(), 300);
        });
    }

    ExtensionProbe& menuProbe = probe ? *probe : ExtensionProbe::shared();
    // The signal reports later changes only, so the card is given the present state first.
    m_tip->setMenuEnabled(menuProbe.isEnabled());
    connect(&menuProbe, &ExtensionProbe::isEnabledChanged, m_tip, &TipCard::setMenuEnabled);

    connect(&state, &AppState::selectedToolChanged, this, [this] {
        applySections(true);
        // Once the rows moved into place: the least scroll that shows the new row.
        QTimer::singleShot(0, this, [this] { revealSelected(false); });
    });
    connect(&state, &AppState::showingSettingsChanged, this, [this] { applySections(true); });
    applySections(false);

    // The filter sees a key before the button does, so the arrow keys follow keyboardRows and not
    // the button's own handling of them.
    for (const auto& [category, header] : m_headers) header->installEventFilter(this);
    for (const auto& [tool, row] : m_rows) row->installEventFilter(this);
    m_tip->installEventFilter(this);
    m_settingsRow->installEventFilter(this);
}

// Gives the stops of the arrow keys from top to bottom. Headers stay in even when folded, so a
// section can be opened from the keyboard. A row that is fading out is not hidden yet and has to
// be left out by isLeaving, or focus could land on a row about to vanish.
std::vector<QWidget*> ToolSidebar::keyboardRows() const {
    std::vector<QWidget*> rows;
    const auto shown = [](const QWidget* widget) { return !widget->isHidden(); };
    for (ToolCategory category : allToolCategories()) {
        rows.push_back(m_headers.at(category));
        for (Tool tool : allTools()) {
            if (quarrix::category(tool) != category) continue;
            SidebarRow* row = m_rows.at(tool);
            if (shown(row) && !row->isLeaving()) rows.push_back(row);
        }
    }
    if (shown(m_tip)) rows.push_back(m_tip);
    rows.push_back(m_settingsRow);
    return rows;
}

bool ToolSidebar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return SurfaceWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag may come with plain arrow keys, so it does not count as a modifier; any
    // other modifier leaves the key to the row.
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    const std::vector<QWidget*> rows = keyboardRows();
    const auto at = std::ranges::find(rows, watched);
    if (at == rows.end()) return false;
    const auto index = at - rows.begin();
    std::ptrdiff_t next = index;
    switch (key->key()) {
    // Up and Down stop at the ends and do not wrap: Up on index 0 stays at 0, and the key is still
    // consumed.
    case Qt::Key_Up: next = std::max<std::ptrdiff_t>(0, index - 1); break;
    case Qt::Key_Down: next = std::min<std::ptrdiff_t>(std::ssize(rows) - 1, index + 1); break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = std::ssize(rows) - 1; break;
    default: return false;
    }
    QWidget* row = rows[static_cast<std::size_t>(next)];
    FocusRing::noteKeyboardFocus(row);
    row->setFocus(Qt::TabFocusReason);
    // The card and the settings row lie in the footer, outside the scrolled content, so there is
    // nothing to scroll for them, and revealRow could not map their position.
    if (m_list->widget()->isAncestorOf(row)) revealRow(row, 120);
    return true;
}

QWidget* ToolSidebar::makeHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 0, 4, 14);
    row->setSpacing(11);
    row->addWidget(new LogoImage(40), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(1);
    words->addWidget(new ThemedLabel(QStringLiteral("Quarrix"), Fonts::rounded(16, QFont::DemiBold), TextStyle::Primary));
    words->addWidget(new ThemedLabel(ToolSidebarModel::toolCountText(), Fonts::rounded(11.5), TextStyle::Secondary));
    row->addLayout(words);
    row->addStretch(1);
    return header;
}

QWidget* ToolSidebar::makeList() {
    m_list = new QScrollArea;
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent without a style sheet, as the main column's area (scroll_column.cpp).
    m_list->viewport()->setAutoFillBackground(false);

    auto* content = new ListContent;
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 8, 0, 8);
    sections->setSpacing(14);
    for (ToolCategory category : allToolCategories()) {
        auto* section = new QVBoxLayout;
        section->setSpacing(2);
        auto* header = new CategoryHeader(category);
        header->setExpanded(!isCollapsed(category), false);
        connect(header, &QAbstractButton::clicked, this, [this, category] { toggle(category); });
        m_headers[category] = header;
        section->addWidget(header);
        // Folded sections get their rows too; applySections only shows and hides them, so m_rows
        // can be looked up with at whatever the folding.
        for (Tool tool : allTools()) {
            if (quarrix::category(tool) != category) continue;
            auto* row = new SidebarRow(tool);
            connect(row, &QAbstractButton::clicked, this, [this, tool] { m_state.setSelectedTool(tool); });
            m_rows[tool] = row;
            section->addWidget(row);
        }
        sections->addLayout(section);
    }
    // Takes up the spare height, so that the sections stay at the top when they are shorter than
    // the list.
    sections->addStretch(1);
    setTransparentContent(m_list, content);

    // The fades: the list is drawn through a mask that is clear at an edge with hidden rows.
    m_fade = new QGraphicsOpacityEffect(m_list);
    // Qt starts this effect at an opacity of 0.7; at 1, the mask alone decides what fades. It
    // stays disabled while no edge needs a fade, so the list is then drawn directly.
    m_fade->setOpacity(1);
    m_fade->setEnabled(false);
    m_list->setGraphicsEffect(m_fade);

    m_scroll = new QPropertyAnimation(m_list->verticalScrollBar(), "value", this);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &ToolSidebar::scheduleEdges);
    // Folding can change the range without moving the value, so both signals are needed.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ToolSidebar::scheduleEdges);
    return m_list;
}

QWidget* ToolSidebar::makeFooter() {
    auto* footer = new QWidget;
    auto* column = new QVBoxLayout(footer);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(8);
    m_tip = new TipCard;
    connect(m_tip, &QAbstractButton::clicked, this, &ToolSidebar::openSettings);
    column->addWidget(m_tip);
    column->addWidget(new Divider(4));
    m_settingsRow = SidebarRow::settings();
    connect(m_settingsRow, &QAbstractButton::clicked, this, &ToolSidebar::openSettings);
    column->addWidget(m_settingsRow);
    return footer;
}

void ToolSidebar::openSettings() {
    // The row only opens the page; choosing a tool closes it.
    m_state.setShowingSettings(true);
    emit settingsRequested();
}

bool ToolSidebar::isCollapsed(ToolCategory category) const { return ToolSidebarModel::isCollapsed(m_collapsed, category); }

// m_collapsed changes first, because the header and applySections both read the new state through
// isCollapsed.
void ToolSidebar::toggle(ToolCategory category) {
    m_collapsed = ToolSidebarModel::toggled(m_collapsed, category);
    m_settings.setValue(ToolSidebarModel::collapsedKey, m_collapsed);
    m_headers.at(category)->setExpanded(!isCollapsed(category), true);
    applySections(true);
}

// Brings the rows in line with the selection, the folding and the settings page. It compares what
// is wanted with what is present, so calling it again without a change starts no animation.
void ToolSidebar::applySections(bool animated) {
    const bool settings = m_state.showingSettings();
    const Tool selected = m_state.selectedTool();
    for (ToolCategory category : allToolCategories()) {
        const auto shown = ToolSidebarModel::shownTools(category, isCollapsed(category), selected, settings);
        int arriving = 0;
        for (Tool tool : allTools()) {
            if (quarrix::category(tool) != category) continue;
            SidebarRow* row = m_rows.at(tool);
            row->setSelected(!settings && tool == selected);
            const bool wanted = std::ranges::find(shown, tool) != shown.end();
            // A leaving row counts as absent: it arrives again if it is wanted after all, and is
            // not told to leave twice.
            const bool present = !row->isHidden() && !row->isLeaving();
            if (wanted && !present) {
                if (animated) row->arrive(35 * arriving);
                else row->show();
            } else if (!wanted && present) {
                if (animated) row->leave();
                else row->hide();
            }
            // Rows already in place count as well, so the delay follows the position in the
            // section: with the first of three present, the second starts after 35 ms and the
            // third after 70 ms.
            if (wanted) ++arriving;
        }
    }
    m_settingsRow->setSelected(settings);
    scheduleEdges();
}

// Frames are in viewport coordinates, so a row scrolled past the top has a negative y. Folded and
// leaving rows are left out, which keeps them out of the pills' counts.
std::map<Tool, QRectF> ToolSidebar::rowFrames() const {
    std::map<Tool, QRectF> frames;
    QWidget* viewport = m_list->viewport();
    for (const auto& [tool, row] : m_rows) {
        if (row->isHidden() || row->isLeaving()) continue;
        frames[tool] = QRectF(QRect(row->mapTo(viewport, QPoint(0, 0)), row->size()));
    }
    return frames;
}

std::vector<Tool> ToolSidebar::hiddenAbove() const { return ToolSidebarModel::hiddenAbove(rowFrames()); }

std::vector<Tool> ToolSidebar::hiddenBelow() const {
    return ToolSidebarModel::hiddenBelow(rowFrames(), m_list->viewport()->height());
}

// Many signals in one turn of the event loop give a single followEdges. The flag is cleared before
// that call, so a change made during it can schedule another pass.
void ToolSidebar::scheduleEdges() {
    if (m_edgesScheduled) return;
    m_edgesScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_edgesScheduled = false;
        followEdges();
    });
}

void ToolSidebar::followEdges() {
    const auto above = hiddenAbove(), below = hiddenBelow();
    m_fadesTop = !above.empty();
    m_fadesBottom = !below.empty();
    m_pillUp->setCount(int(above.size()));
    m_pillDown->setCount(int(below.size()));
    m_pillUp->setShown(m_fadesTop);
    m_pillDown->setShown(m_fadesBottom);
    // Placed after the counts are set, since the placing asks each pill for its size.
    placePills();

    m_fade->setEnabled(m_fadesTop || m_fadesBottom);
    if (m_fade->isEnabled()) {
        const qreal height = qMax(1, m_list->height());
        // The fade as a share of the height: 36 of 400 is 0.09, so the list is opaque from 0.09 to
        // 0.91. Below a height of 72 the share stops at 0.5, so the two inner stops never cross.
        const qreal edge = qMin<qreal>(fadeLength / height, 0.5);
        QLinearGradient mask(0, 0, 0, height);
        mask.setColorAt(0, m_fadesTop ? Qt::transparent : Qt::black);
        mask.setColorAt(edge, Qt::black);
        mask.setColorAt(1 - edge, Qt::black);
        mask.setColorAt(1, m_fadesBottom ? Qt::transparent : Qt::black);
        m_fade->setOpacityMask(mask);
    }
}

// A pending edge pass counts as scrolling, so false also means that the fades and pills are not
// waiting for an update.
bool ToolSidebar::isScrolling() const {
    return m_scroll->state() == QAbstractAnimation::Running || m_edgesScheduled;
}

void ToolSidebar::placePills() {
    const QRect list = m_list->geometry();
    for (MoreToolsPill* pill : {m_pillUp, m_pillDown}) {
        const QSize size = pill->sizeHint();
        // The capsule sits pillPadding inside the list's edge; the widget's margin holds its shadow.
        const int y = pill->isUp() ? list.top() + pillPadding - MoreToolsPill::margin
                                   : list.bottom() + 1 - pillPadding - size.height() + MoreToolsPill::margin;
        pill->setGeometry(list.left() + (list.width() - size.width()) / 2, y, size.width(), size.height());
        pill->raise();
    }
}

void ToolSidebar::resizeEvent(QResizeEvent* event) {
    SurfaceWidget::resizeEvent(event);
    scheduleEdges();
}

void ToolSidebar::showEvent(QShowEvent* event) {
    SurfaceWidget::showEvent(event);
    // Only the first showing centres the selected row; later ones keep the user's scroll position.
    // The timer lets the layout settle before positions are read.
    if (m_centredOnce) return;
    m_centredOnce = true;
    QTimer::singleShot(0, this, [this] { revealSelected(true); });
}

void ToolSidebar::scrollTo(int value, int durationMs) {
    QScrollBar* bar = m_list->verticalScrollBar();
    // Callers may pass positions beyond either end. The running animation is stopped next, or it
    // would overwrite the value set here.
    value = std::clamp(value, bar->minimum(), bar->maximum());
    m_scroll->stop();
    const auto animation = durationMs > 0 ? Motion::gentle(Animation::easeInOut(durationMs)) : std::nullopt;
    if (!animation) {
        bar->setValue(value);
        return;
    }
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(value);
    m_scroll->setDuration(animation->durationMs);
    m_scroll->setEasingCurve(animation->curve);
    m_scroll->start();
}

void ToolSidebar::revealSelected(bool centred) {
    SidebarRow* row = m_rows.at(m_state.selectedTool());
    if (row->isHidden()) return;
    if (centred) {
        const int top = row->mapTo(m_list->widget(), QPoint(0, 0)).y();
        // The row's middle goes to the viewport's middle: top 600, height 40 and viewport 400 give
        // 600 + 20 - 200 = 420.
        scrollTo(top + row->height() / 2 - m_list->viewport()->height() / 2, 0);
        return;
    }
    revealRow(row, 250);
}

void ToolSidebar::revealRow(const QWidget* row, int durationMs) {
    const int top = row->mapTo(m_list->widget(), QPoint(0, 0)).y();
    const int viewport = m_list->viewport()->height();
    QScrollBar* bar = m_list->verticalScrollBar();
    // A pill floats over each edge while rows lie beyond it; keep the row clear of its capsule.
    // At the very top or bottom of the list there is no pill, and scrollTo stops there anyway.
    const int clearance = m_pillDown->sizeHint().height() - 2 * MoreToolsPill::margin + 2 * pillPadding;
    // While a scroll is running, the row is measured against where the list will stop, so quick
    // repeated key presses build on each other and not on a passing position.
    const int value = m_scroll->state() == QAbstractAnimation::Running ? m_scroll->endValue().toInt() : bar->value();
    const int above = top - (top - clearance > bar->minimum() ? clearance : 0);
    const int bottom = top + row->height();
    // maximum + viewport is the content's full height. With a clearance of 36, a viewport of 400
    // and a maximum of 600, a bottom of 640 becomes 676, as 676 is less than 1000; from a value of
    // 200 the list then scrolls to 676 - 400 = 276.
    const int below = bottom + (bottom + clearance < bar->maximum() + viewport ? clearance : 0);
    // The least scroll that brings the row into view, or none.
    if (above < value) scrollTo(above, durationMs);
    else if (below > value + viewport) scrollTo(below - viewport, durationMs);
}

}  // namespace quarrix
