/*
 * Resolves text styles to the current theme's colours and keeps each label in step: the
 * constructor, setTextStyle() and the coloursChanged signal all end in applyColor(), which
 * rewrites the label's own palette.
 */
#include "look/themed_label.h"

#include "look/theme.h"
#include "look/theme_center.h"

namespace quarrix {

QColor textColor(TextStyle style) {
    switch (style) {
    case TextStyle::Primary: return Theme::primary();
    case TextStyle::Secondary: return Theme::secondary();
    case TextStyle::AccentText: return Theme::accentText();
    case TextStyle::OnAccent: return Theme::onAccent();
    case TextStyle::Warning: return Theme::statusOrange();
    }
    return Theme::primary();
}

ThemedLabel::ThemedLabel(const QString& text, const QFont& font, TextStyle style, QWidget* parent)
    : QLabel(text, parent), m_style(style) {
    setFont(font);
    applyColor();
    connect(&ThemeCenter::shared(), &ThemeCenter::coloursChanged, this, [this] { applyColor(); });
}

void ThemedLabel::setTextStyle(TextStyle style) {
    if (style == m_style) return;
    m_style = style;
    applyColor();
}

void ThemedLabel::applyColor() {
    // Edits a copy of the current palette so the other roles survive, and sets both text roles to
    // one colour.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, textColor(m_style));
    colours.setColor(QPalette::Text, textColor(m_style));
    setPalette(colours);
}

}  // namespace quarrix
