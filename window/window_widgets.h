// Small widgets the main window's views share: a one-line label that shortens its text to fit,
// a borderless symbol button, a link-style button and the round "more actions" button. They paint
// with the look's tokens, so they follow theme and scheme changes like the look kit's own views.
#pragma once

#include "look/themed_label.h"

#include <QAbstractButton>

#include <optional>
#include <string>

namespace quarrix {

// One line; the text is cut with "…" where the label is too narrow (in the middle for file names).
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(const QFont& font, TextStyle style, Qt::TextElideMode mode, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    TextStyle m_style;
    Qt::TextElideMode m_mode;
};

// A symbol alone, at `pointSize`, in a text style; dimmed to `restingOpacity` unless hovered.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(std::string symbol, qreal pointSize, TextStyle style, QWidget* parent = nullptr);
    void setRestingOpacity(qreal opacity);
    // Shown at full strength while `host` has the pointer (for a row's remove button).
    void setHighlighted(bool highlighted);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_symbol;
    qreal m_pointSize;
    TextStyle m_style;
    qreal m_restingOpacity = 1;
    bool m_highlighted = false;
};

// Accent text with an optional leading symbol; underlined while hovered.
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    LinkButton(const QString& text, std::optional<std::string> symbol, const QFont& font, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<std::string> m_symbol;
    bool m_hovered = false;
};

// A circle of the chip colour with a symbol, and a soft shadow of its own.
class RoundButton : public QAbstractButton {
    Q_OBJECT
public:
    RoundButton(std::string symbol, qreal diameter, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_symbol;
    qreal m_diameter;
};

// "+N" on a circle of the chip colour.
class CountBadge : public QWidget {
    Q_OBJECT
public:
    explicit CountBadge(int diameter, QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

}  // namespace quarrix
