// The editor's small buttons: the round icon button of the toolbar and footer (and its capsule
// form under the page strip), and the mode button with its symbol above its caption.
#pragma once

#include "editor/editor_mode.h"
#include "look/surface.h"

#include <QAbstractButton>

#include <optional>
#include <string>

namespace quarrix::editor {

// "Undo (Ctrl+Z)" is read out as "Undo": the shortcut in parentheses at the end goes.
QString accessibleLabel(const QString& help);

// Makes `control` a stop of the window's Tab chain. A click leaves the focus where it was (on the
// page, whose keys move and delete marks), as the editor's buttons do. Its focus ring follows a
// corner radius of `radius` where given (the control's own shape), else the one already set.
void takesTabFocus(QWidget* control, std::optional<qreal> radius = std::nullopt);

class IconButton : public QAbstractButton, public CastsShadow {
    Q_OBJECT

public:
    enum class Shape { Circle, Capsule };
    IconButton(std::string symbol, const QString& help, Shape shape = Shape::Circle, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    std::vector<ShadowSpec> castShadows() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string m_symbol;
    Shape m_shape;
};

class ModeButton : public QAbstractButton, public CastsShadow {
    Q_OBJECT

public:
    explicit ModeButton(Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {54, 46}; }
    std::vector<ShadowSpec> castShadows() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Mode m_mode;
    bool m_selected = false;
    bool m_hovering = false;
};

// Thin scroll bars in the secondary colour, with no arrows, for the page view and the strip.
void useThinScrollBars(QWidget* scrollArea);

inline QString qText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace quarrix::editor
