/*
 * Implements small widgets of two kinds: some paint themselves, others only arrange child widgets
 * in layouts. The painting ones store their text, symbol or opacity and do the drawing in
 * paintEvent, where theme colours are looked up anew. The pills compute their size from the same
 * fonts and margins that their painting uses, so the two must be changed together. The containers
 * create their children without a parent, and the layouts hand them over to the enclosing widget.
 */
#include "look/components.h"

#include "look/fonts.h"
#include "look/icon_chip.h"
#include "look/icons.h"
#include "look/theme.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace quarrix {
namespace {

// Shared by sizeHint() and paintEvent(), so the text is measured in the font it is drawn with.
QFont pillFont() { return Fonts::rounded(11.5, QFont::Medium); }
QFont tagFont() { return Fonts::rounded(11, QFont::DemiBold); }
constexpr qreal pillSymbolGap = 5;

}  // namespace

SymbolView::SymbolView(std::string symbol, qreal pointSize, TextStyle style, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_pointSize(pointSize), m_style(style) {
    // The size hint is final: a layout may neither stretch nor squeeze the symbol.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A given colour is kept as it is until the next call; std::nullopt goes back to the style's
// colour, looked up at each paint.
void SymbolView::setColor(std::optional<QColor> color, qreal opacity) {
    m_color = color;
    m_opacity = opacity;
    update();
}

QSize SymbolView::sizeHint() const {
    // A quarter more than the point size, rounded up: 13 gives 16.25 and so 17 pixels a side.
    const int side = qCeil(m_pointSize * 1.25);
    return QSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    Icons::paint(painter, QRectF(rect()), m_symbol, m_color.value_or(textColor(m_style)), m_pointSize);
}

Divider::Divider(int inset, QWidget* parent) : QWidget(parent), m_inset(inset) { setFixedHeight(1); }

void Divider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor separator = Theme::scheme() == ColorScheme::Dark ? withAlpha(Qt::white, 0.14) : withAlpha(Qt::black, 0.1);
    // The alpha is scaled, not replaced: 0.14 in the dark scheme ends up at 0.084, and 0.1 in the
    // light one at 0.06.
    painter.fillRect(rect().adjusted(m_inset, 0, -m_inset, 0), withAlpha(separator, separator.alphaF() * 0.6));
}

SecondaryRule::SecondaryRule(qreal opacity, QWidget* parent) : QWidget(parent), m_opacity(opacity) {}

void SecondaryRule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), withAlpha(Theme::secondary(), m_opacity));
}

Panel::Panel(const QString& title, std::optional<std::string> symbol, QWidget* accessory, QWidget* parent)
    : SurfaceWidget(SurfaceLevel::Card, Theme::cardRadius, Border::Solid, parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    if (symbol) header->addWidget(new IconChip(*symbol, std::nullopt, 28), 0, Qt::AlignVCenter);
    header->addWidget(new ThemedLabel(title, Fonts::rounded(16, QFont::DemiBold), TextStyle::Primary), 0, Qt::AlignVCenter);
    header->addStretch(1);
    if (accessory) header->addWidget(accessory, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(new Divider);
    // Nested in the column, so widgets added to it later become children of the panel, which then
    // owns them.
    m_content = new QVBoxLayout;
    m_content->setSpacing(14);
    column->addLayout(m_content);
}

// Left alignment keeps the widget at its preferred width. Content that should fill the panel's
// width goes into contentLayout() without an alignment.
void Panel::addWidget(QWidget* widget) { m_content->addWidget(widget, 0, Qt::AlignLeft); }

OptionRow::OptionRow(const QString& label, QWidget* parent) : QWidget(parent) {
    setMinimumHeight(26);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* caption = new ThemedLabel(label, Fonts::rounded(13), TextStyle::Secondary);
    // The same width in every row, so the controls of stacked rows start at one edge whatever the
    // length of their labels.
    caption->setFixedWidth(int(Theme::labelWidth));
    row->addWidget(caption, 0, Qt::AlignVCenter);
    auto* controls = new QWidget;
    // The controls sit in a widget of their own so that the group can carry the label's text for
    // assistive technology.
    controls->setAccessibleName(label);
    m_content = new QHBoxLayout(controls);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(8);
    row->addWidget(controls, 0, Qt::AlignVCenter);
    // Takes the spare width, which keeps the controls beside the label.
    row->addStretch(1);
}

void OptionRow::addWidget(QWidget* widget) { m_content->addWidget(widget, 0, Qt::AlignVCenter); }

Note::Note(const QString& text, std::string symbol, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);
    auto* glyph = new SymbolView(std::move(symbol), 13, TextStyle::Primary);
    glyph->setColor(Theme::accent(), 0.8);
    auto* words = new ThemedLabel(text, Fonts::roundedCallout(), TextStyle::Secondary);
    words->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A new policy replaces the label's old one whole, so the flag has to be set here. With it the
    // layout asks how tall the text is at its actual width; otherwise a long note could be cut
    // off.
    policy.setHeightForWidth(true);
    words->setSizePolicy(policy);
    // The symbol sits on the first line of the text, not in the middle of a long note: as tall as
    // one line, with the glyph centred in it.
    glyph->setFixedHeight(QFontMetrics(Fonts::roundedCallout()).lineSpacing());
    row->addWidget(glyph, 0, Qt::AlignTop);
    // The only stretch in the row: the text gets all the width the symbol leaves.
    row->addWidget(words, 1);
}

void Note::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Theme::violet(), 0.08));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

Pill::Pill(const QString& text, std::optional<std::string> symbol, QWidget* parent)
    : QWidget(parent), m_text(text), m_symbol(std::move(symbol)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Pill::sizeHint() const {
    const QFontMetricsF metrics(pillFont());
    // The 20 is the 10 left free at each end by paintEvent(), and the 10 added to the height is
    // its 5 above and below. A symbol adds 11.5 plus the gap of 5, so a text 40 wide needs 60
    // without one and 76.5, rounded up to 77, with one.
    qreal width = metrics.horizontalAdvance(m_text) + 20;
    if (m_symbol) width += 11.5 + pillSymbolGap;
    return QSize(qCeil(width), qCeil(metrics.height() + 10));
}

void Pill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Theme::violet(), 0.12));
    // A radius of half the height makes the ends full half circles.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    QRectF content = box.adjusted(10, 5, -10, -5);
    if (m_symbol) {
        Icons::paint(painter, QRectF(content.left(), content.top(), 11.5, content.height()), *m_symbol, Theme::accentText(), 11.5);
        // The text moves right by the 16.5 that sizeHint() reserved for the symbol.
        content.setLeft(content.left() + 11.5 + pillSymbolGap);
    }
    painter.setFont(pillFont());
    painter.setPen(Theme::accentText());
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

TagPill::TagPill(const QString& text, const QColor& color, std::optional<QColor> textColor, QWidget* parent)
    : QWidget(parent), m_text(text), m_color(color), m_textColor(textColor) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize TagPill::sizeHint() const {
    const QFontMetricsF metrics(tagFont());
    // The 22 matches the 11 that paintEvent() keeps free on each side of the text.
    return QSize(qCeil(metrics.horizontalAdvance(m_text) + 22), qCeil(metrics.height() + 10));
}

void TagPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(colorGradient(m_color, box));
    painter.drawRoundedRect(box, 6, 6);
    // Without a text colour the text is white, so a black veil over the gradient keeps it readable
    // on light colours. A caller's own text colour gets the plain gradient.
    if (!m_textColor) {
        painter.setBrush(withAlpha(Qt::black, 0.28));
        painter.drawRoundedRect(box, 6, 6);
    }
    painter.setFont(tagFont());
    painter.setPen(m_textColor.value_or(Qt::white));
    painter.drawText(box.adjusted(11, 0, -11, 0), Qt::AlignCenter, m_text);
}

QLinearGradient colorGradient(const QColor& color, const QRectF& rect) {
    // The gradient runs in the painter's coordinates, so it must be given the box that is going to
    // be filled.
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    // The factors are percentages of the colour's brightness: a value of 200 becomes 224 at the
    // top and about 185 at the bottom.
    gradient.setColorAt(0, color.lighter(112));
    gradient.setColorAt(1, color.darker(108));
    return gradient;
}

}  // namespace quarrix
