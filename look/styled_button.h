// The three button weights of the look: Accent for the one primary action of a view (accent fill,
// top highlight, hairline edge and a coloured glow), InkPill for strong secondary actions (an
// ink tile) and SoftPill for light actions (a translucent violet tile). A label stays on one line
// and sets the button's width; pressing shrinks the button a little (the accent one with a short
// ease-out, unless motion is reduced).
#pragma once

#include "look/surface.h"

#include <QAbstractButton>
#include <QVariantAnimation>

#include <optional>
#include <string>

namespace quarrix {

enum class ButtonStyle { Accent, InkPill, SoftPill };

class StyledButton : public QAbstractButton, public CastsShadow {
    Q_OBJECT

public:
    StyledButton(const QString& text, ButtonStyle style, QWidget* parent = nullptr);

    ButtonStyle buttonStyle() const { return m_style; }
    // A symbol before the text.
    void setSymbol(std::optional<std::string> symbol);
    // The current press scale (1 at rest).
    qreal scale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    std::vector<ShadowSpec> castShadows() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Return and Enter press a focused button, as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void followPressed();

    ButtonStyle m_style;
    std::optional<std::string> m_symbol;
    QVariantAnimation m_scale;
    bool m_hovered = false;
};

// Paints a button of the style in box as it looks in the given state (no glow: the host paints
// castShadows). For the gallery and for views that draw buttons without widgets.
struct ButtonLook {
    ButtonStyle style;
    bool enabled = true;
    bool pressed = false;
    bool hovered = false;
};
void paintButton(QPainter& painter, const QRectF& box, const QString& text, const std::optional<std::string>& symbol,
                 const ButtonLook& look, qreal scale);
QSizeF buttonSize(const QString& text, const std::optional<std::string>& symbol, ButtonStyle style);
std::optional<ShadowSpec> buttonGlow(const QRectF& box, const ButtonLook& look);

}  // namespace quarrix
