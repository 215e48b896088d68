// The small shared views that recur in every window: the titled panel, the labelled option row,
// the info note, the pill and the coloured tag, and a plain symbol. They read their colours from
// the tokens when they paint, so they follow theme and scheme changes.
#pragma once

#include "look/surface.h"
#include "look/themed_label.h"

#include <QWidget>

#include <optional>
#include <string>

class QHBoxLayout;
class QVBoxLayout;

namespace quarrix {

// A symbol drawn at a text size in a colour token (or a fixed colour).
class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(std::string symbol, qreal pointSize, TextStyle style, QWidget* parent = nullptr);
    void setColor(std::optional<QColor> color, qreal opacity = 1);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_symbol;
    qreal m_pointSize;
    TextStyle m_style;
    std::optional<QColor> m_color;
    qreal m_opacity = 1;
};

// A hairline: the platform separator at 0.6, `inset` in from both ends.
class Divider : public QWidget {
    Q_OBJECT

public:
    explicit Divider(int inset = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_inset;
};

// A line in the secondary text colour at `opacity`, looked up whenever it is painted, so it
// follows light and dark; its size is the caller's (1 px tall, or 1 px wide standing up).
class SecondaryRule : public QWidget {
    Q_OBJECT

public:
    explicit SecondaryRule(qreal opacity, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_opacity;
};

// A titled card: a header (optional accent chip, the title, the optional accessory at the end),
// a divider, and the content below, 20 in from the card's edge.
class Panel : public SurfaceWidget {
    Q_OBJECT

public:
    Panel(const QString& title, std::optional<std::string> symbol = std::nullopt, QWidget* accessory = nullptr,
          QWidget* parent = nullptr);

    // Where the panel's content goes (spacing 14).
    QVBoxLayout* contentLayout() const { return m_content; }
    void addWidget(QWidget* widget);

private:
    QVBoxLayout* m_content;
};

// A row with a 110-wide label column and the controls beside it.
class OptionRow : public QWidget {
    Q_OBJECT

public:
    explicit OptionRow(const QString& label, QWidget* parent = nullptr);

    QHBoxLayout* contentLayout() const { return m_content; }
    void addWidget(QWidget* widget);

private:
    QHBoxLayout* m_content;
};

// A tinted box with a symbol and a wrapping secondary text.
class Note : public QWidget {
    Q_OBJECT

public:
    explicit Note(const QString& text, std::string symbol = "info.circle", QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A small capsule of accent text, with an optional leading symbol.
class Pill : public QWidget {
    Q_OBJECT

public:
    explicit Pill(const QString& text, std::optional<std::string> symbol = std::nullopt, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    std::optional<std::string> m_symbol;
};

// A coloured tag: white text on the colour darkened a little, or the given text colour on the
// colour itself.
class TagPill : public QWidget {
    Q_OBJECT

public:
    TagPill(const QString& text, const QColor& color, std::optional<QColor> textColor = std::nullopt,
            QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    std::optional<QColor> m_textColor;
};

// The platform's "gradient of a colour": a little lighter at the top, a little darker below.
QLinearGradient colorGradient(const QColor& color, const QRectF& rect);

}  // namespace quarrix
