// The rows of the tool sidebar: a category header that folds its section, a tool row (and the
// settings row, which looks the same with its own chip and a key cap), the floating "N more
// tools" pill over a list edge, and the card about the file manager's right-click menu. Each is
// a button that follows the pointer and paints itself with the look's tokens.
#pragma once

#include "catalog/tool.h"
#include "look/surface.h"

#include <QAbstractButton>
#include <QPointer>
#include <QVariantAnimation>

#include <optional>
#include <string>

namespace quarrix {

// A button whose hover value eases from 0 to 1 while the pointer is over it (jumps, with a
// duration of 0 or when motion is reduced).
class HoverButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit HoverButton(int hoverDurationMs, QWidget* parent = nullptr);

protected:
    qreal hover() const { return m_hover.currentValue().toDouble(); }
    void enterEvent(QEnterEvent* event) override;
    // Return and Enter press the row, as Space does.
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_duration;
    QVariantAnimation m_hover;
};

class CategoryHeader : public HoverButton {
    Q_OBJECT
public:
    explicit CategoryHeader(ToolCategory category, QWidget* parent = nullptr);
    ToolCategory category() const { return m_category; }
    bool isExpanded() const { return m_expanded; }
    // Turns the chevron (animated unless `animated` is false or motion is reduced).
    void setExpanded(bool expanded, bool animated);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ToolCategory m_category;
    bool m_expanded = true;
    QVariantAnimation m_turn;  // 0 pointing right … 1 pointing down
};

// A tool's row, or the settings row.
class SidebarRow : public HoverButton, public CastsShadow {
    Q_OBJECT
public:
    static constexpr int rowHeight = 40;

    explicit SidebarRow(Tool tool, QWidget* parent = nullptr);
    static SidebarRow* settings(QWidget* parent = nullptr);

    std::optional<Tool> tool() const { return m_tool; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // Rows arriving in an unfolding section slide down into place and fade in, one after another;
    // leaving rows fade out before they are hidden.
    void arrive(int delayMs);
    void leave();
    bool isLeaving() const { return m_leaving; }

    QSize sizeHint() const override;
    std::vector<ShadowSpec> castShadows() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    SidebarRow(std::optional<Tool> tool, std::string symbol, QColor color, QString title, QString keys, QWidget* parent);
    QRectF background() const;
    QRectF chipBox() const;

    std::optional<Tool> m_tool;
    std::string m_symbol;
    QColor m_color;
    QString m_keys;  // the settings row's key cap
    bool m_selected = false;
    bool m_leaving = false;
    QVariantAnimation m_presence;  // 0 gone … 1 in place
};

class MoreToolsPill : public HoverButton {
    Q_OBJECT
public:
    // Room around the capsule for its shadow and for growing under the pointer.
    static constexpr int margin = 10;

    MoreToolsPill(bool up, QWidget* parent = nullptr);
    bool isUp() const { return m_up; }
    int count() const { return m_count; }
    void setCount(int count);
    // Fades in, sliding from its edge, or fades out and hides (at once when motion is reduced).
    void setShown(bool shown);
    QSize sizeHint() const override;

    // The capsule itself; the margin around it only holds the shadow.
    QRect capsule() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    // The widget under `position` (of this pill) when the pill is looked through.
    QWidget* widgetBelow(const QPoint& position);

    bool m_up;
    int m_count = 0;
    QVariantAnimation m_presence;  // 0 gone … 1 shown
    // A press on the shadow margin goes to the row below, and so does the rest of that click.
    QPointer<QWidget> m_passedTo;
};

// "Works in Files": whether the right-click menu is in place, and the way to its settings.
class TipCard : public HoverButton, public CastsShadow {
    Q_OBJECT
public:
    explicit TipCard(QWidget* parent = nullptr);
    bool isMenuEnabled() const { return m_menuEnabled; }
    void setMenuEnabled(bool enabled);
    QSize sizeHint() const override;
    std::vector<ShadowSpec> castShadows() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_menuEnabled = true;
};

}  // namespace quarrix
