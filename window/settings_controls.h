// The controls of the settings page: a small switch, a segmented picker, a caption with bold
// runs, keycaps, and the titled card with its rows. Each paints with the look's tokens.
#pragma once

#include "look/surface.h"
#include "look/themed_label.h"

#include <QAbstractButton>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QButtonGroup;
class QVBoxLayout;

namespace quarrix {

// A switch at the small control size: a capsule track in the accent while on, with a round knob.
class SwitchButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {32, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label stretched to the full width with the switch at the trailing edge.
class SettingsToggle : public QWidget {
    Q_OBJECT
public:
    SettingsToggle(const QString& label, bool on, QWidget* parent = nullptr);
    SwitchButton* button() const { return m_switch; }
    // Moves the switch without announcing it (to show what is really in place).
    void setOnQuietly(bool on);

signals:
    void toggled(bool on);

private:
    SwitchButton* m_switch;
};

// Callout text on a soft violet box; text between double asterisks is bold.
class Caption : public QWidget {
    Q_OBJECT
public:
    explicit Caption(const QString& text, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);
    // Orange text, for a note about something that went wrong.
    void setWarning(bool warning);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemedLabel* m_label;
};

// The keys of one shortcut as keycaps.
class Keycaps : public QWidget {
    Q_OBJECT
public:
    explicit Keycaps(const std::vector<QString>& keys, QWidget* parent = nullptr);
};

// A titled card: an icon chip and the title, then the content (spacing 12).
class SettingsCard : public SurfaceWidget {
    Q_OBJECT
public:
    SettingsCard(const QString& title, std::string symbol, const QColor& color, QWidget* parent = nullptr);
    QVBoxLayout* content() const { return m_content; }
    void add(QWidget* widget);

private:
    QVBoxLayout* m_content;
};

// A label on the left and its controls on the right.
QWidget* settingsRow(const QString& label, const std::vector<QWidget*>& accessory);

// "**bold**" runs as HTML, the rest escaped.
QString captionMarkup(const QString& text);

}  // namespace quarrix
