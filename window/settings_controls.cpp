/*
 * Supplies the parts that settings are put together from: a labelled switch, a tinted note, a row
 * of drawn keys, a titled card and a row with controls at its right. Values pass through the
 * switch: a click flips it and SettingsToggle sends its toggled signal on as its own, while
 * setOnQuietly() changes it without a signal. Widgets handed to a card or row are placed in its
 * layout, which makes them its children.
 */
#include "window/settings_controls.h"

#include "look/components.h"
#include "look/fonts.h"
#include "look/icon_chip.h"
#include "look/shadow_cache.h"
#include "look/theme.h"
#include "look/theme_center.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quarrix {

namespace {

// Draws one key. A single character gets a fixed width of 24 and larger type; a longer name is set
// smaller and widens the cap.
class Keycap : public QWidget {
public:
    explicit Keycap(const QString& key) : m_key(key) {
        const bool single = key.size() == 1;
        setFont(Fonts::rounded(single ? 12.5 : 11, QFont::DemiBold));
        // The font must be set before this, as the width is measured with it. A name 30 wide gives
        // a cap of 44, and a very short one still gets 24.
        const int width = single ? 24 : std::max(24, fontMetrics().horizontalAdvance(key) + 14);
        setFixedSize(width, 24 + 3);  // room for the shadow below
        setAccessibleName(key);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-point inset keeps the 0.8 wide outline, which is centred on the cap's edge,
        // inside the widget.
        const QRectF cap(0.5, 0.5, width() - 1, 24 - 1);
        ShadowCache::paint(painter, ShadowSpec{cap, 7, Theme::shadow(), 2, QPointF(0, 1.5)});
        QPainterPath shape;
        shape.addRoundedRect(cap, 7, 7);
        painter.fillPath(shape, Theme::chip());
        painter.strokePath(shape, QPen(QBrush(Theme::edge(cap)), 0.8));
        // This one word stands for a key of the user's choice rather than a real key, so it is
        // drawn in the weaker style.
        const bool placeholder = m_key == QLatin1String("letter");
        painter.setPen(textColor(placeholder ? TextStyle::Secondary : TextStyle::Primary));
        painter.drawText(cap, Qt::AlignCenter, m_key);
    }

private:
    QString m_key;
};

}  // namespace

// Being checkable is what makes a click flip the state and emit toggled, which SettingsToggle
// relies on. The fixed size keeps layouts from stretching the switch.
SwitchButton::SwitchButton(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void SwitchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? Theme::accent() : withAlpha(Theme::primary(), 0.16));
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // Leaves a gap of 2 around the knob. In a switch 22 high, for example, the track is 21 high
    // and the knob 17, running from 2.5 to 19.5; checking the switch only moves it to the other
    // end.
    const qreal knob = track.height() - 4;
    const QRectF circle(isChecked() ? track.right() - 2 - knob : track.left() + 2, track.top() + 2, knob, knob);
    ShadowCache::paint(painter, ShadowSpec{circle, knob / 2, withAlpha(Qt::black, 0.2), 1.5, QPointF(0, 0.5)});
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);
}

SettingsToggle::SettingsToggle(const QString& label, bool on, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* text = new ThemedLabel(label, Fonts::rounded(13), TextStyle::Primary);
    text->setWordWrap(true);
    row->addWidget(text, 1, Qt::AlignVCenter);
    m_switch = new SwitchButton;
    // Set before the signal is connected, so the starting value is not reported as a change.
    m_switch->setChecked(on);
    // The visible text is a separate label, so the switch needs the name itself for screen
    // readers.
    m_switch->setAccessibleName(label);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);
    connect(m_switch, &QAbstractButton::toggled, this, &SettingsToggle::toggled);
}

// For showing a value that was changed elsewhere: the switch repaints, but toggled is not emitted,
// so listeners do not take it for a click. The blocker lifts at the end of the method.
void SettingsToggle::setOnQuietly(bool on) {
    const QSignalBlocker quiet(m_switch);
    m_switch->setChecked(on);
}

// Splitting at the double stars leaves plain and bold parts in turn: "Press **Esc** now" gives
// "Press ", "Esc" and " now", with the middle one bold. Empty parts are kept, so a text that
// starts with stars still alternates correctly, and an unclosed pair makes the rest bold. Each
// part is escaped before its tags are added, so a "<" in the text shows as itself.
QString captionMarkup(const QString& text) {
    QString markup;
    bool bold = false;
    const QStringList parts = text.split(QStringLiteral("**"));
    for (const QString& part : parts) {
        markup += bold ? QStringLiteral("<b>") + part.toHtmlEscaped() + QStringLiteral("</b>") : part.toHtmlEscaped();
        bold = !bold;
    }
    return markup;
}

Caption::Caption(const QString& text, QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(12, 12, 12, 12);
    m_label = new ThemedLabel(QString(), Fonts::roundedCallout(), TextStyle::Secondary);
    m_label->setTextFormat(Qt::RichText);
    m_label->setWordWrap(true);
    box->addWidget(m_label);
    setText(text);
}

// Returns the markup the label holds, not the text that was set: "**Esc**" comes back as
// "<b>Esc</b>".
QString Caption::text() const { return m_label->text(); }
void Caption::setText(const QString& text) {
    m_label->setText(captionMarkup(text));
    // Screen readers get the plain words, without stars or tags. The removal works on a copy
    // because it changes the string in place.
    setAccessibleName(QString(text).remove(QStringLiteral("**")));
}

// Changes only the text's style; the tinted background stays the same.
void Caption::setWarning(bool warning) { m_label->setTextStyle(warning ? TextStyle::Warning : TextStyle::Secondary); }

void Caption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(Theme::violet(), 0.08));
    painter.drawRoundedRect(QRectF(rect()), Theme::smallRadius, Theme::smallRadius);
}

Keycaps::Keycaps(const std::vector<QString>& keys, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (const QString& key : keys) row->addWidget(new Keycap(key), 0, Qt::AlignVCenter);
}

SettingsCard::SettingsCard(const QString& title, std::string symbol, const QColor& color, QWidget* parent)
    : SurfaceWidget(SurfaceLevel::Card, Theme::cardRadius, Border::Solid, parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(new IconChip(std::move(symbol), color, 30), 0, Qt::AlignVCenter);
    header->addWidget(new ThemedLabel(title, Fonts::rounded(15, QFont::DemiBold), TextStyle::Primary), 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);
    // An inner column for what add() receives, so that later widgets land below the header and
    // above the stretch that takes up spare height.
    m_content = new QVBoxLayout;
    m_content->setSpacing(12);
    column->addLayout(m_content);
    column->addStretch(1);
}

void SettingsCard::add(QWidget* widget) { m_content->addWidget(widget); }

// The controls keep their order and sit at the right edge, at least 12 from the label; with an
// empty list the row is just the label. The returned widget has no parent until the caller places
// it.
QWidget* settingsRow(const QString& label, const std::vector<QWidget*>& accessory) {
    auto* widget = new QWidget;
    auto* row = new QHBoxLayout(widget);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new ThemedLabel(label, Fonts::rounded(13), TextStyle::Primary), 0, Qt::AlignVCenter);
    row->addSpacing(12);
    row->addStretch(1);
    for (QWidget* item : accessory) row->addWidget(item, 0, Qt::AlignVCenter);
    return widget;
}

}  // namespace quarrix
