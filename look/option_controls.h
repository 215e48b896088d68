// Small controls shared by the windows (the options panel, the settings page, the PDF editor),
// painted with the look's tokens so they follow the theme and light and dark: a segmented picker,
// a pop-up button, a checkbox, a switch, a slider and a field for whole numbers. They know nothing
// of what they set: each shows a value it is given and announces what the user chose.
#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QVariantAnimation>

#include <optional>

class QLineEdit;

namespace quarrix {

// Segments side by side in a rounded track; the chosen one is a raised tile. No segment is
// chosen while the value shown is not among them. It takes its given width where there is room.
class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 28;

    SegmentedControl(const QStringList& titles, int width, QWidget* parent = nullptr);
    const QStringList& titles() const { return m_titles; }
    int selected() const { return m_selected; }
    // Shows a choice (-1 for none) without announcing it.
    void setSelected(int index);
    QRect segmentRect(int index) const;
    QSize sizeHint() const override;

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int segmentAt(const QPoint& point) const;
    QRectF segmentBox(qreal index) const;
    void choose(int index);

    QStringList m_titles;
    int m_width;
    int m_selected = -1;
    int m_hovered = -1;
    QVariantAnimation m_knob;  // the chosen tile's position, in segments
};

// A button that shows the current choice and opens a menu of all choices.
class PopUpButton : public QAbstractButton {
    Q_OBJECT
public:
    PopUpButton(const QStringList& titles, int width, QWidget* parent = nullptr);
    const QStringList& titles() const { return m_titles; }
    int selected() const { return m_selected; }
    void setSelected(int index);
    QSize sizeHint() const override;

signals:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void openMenu();

    QStringList m_titles;
    int m_width;
    int m_selected = -1;
    bool m_hovered = false;
};

// A push button at the small size of the option rows.
class SmallButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SmallButton(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A checkbox or a sliding switch with its text beside it.
class ToggleButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { Checkbox, Switch };
    ToggleButton(const QString& text, Look look, QWidget* parent = nullptr);
    Look look() const { return m_look; }
    // Shows the state without announcing it (toggled() is sent only for the user's clicks).
    void setShownChecked(bool checked);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;

private:
    Look m_look;
    QVariantAnimation m_knob;  // 0 off … 1 on
};

// A horizontal slider over [lower, upper]; a step of 0 makes it continuous. Arrow keys move one
// step (0.05 when continuous).
class Slider : public QWidget {
    Q_OBJECT
public:
    Slider(double lower, double upper, double step, int width, QWidget* parent = nullptr);
    double value() const { return m_value; }
    // Shows a value without announcing it; while the user drags, once the knob is let go.
    void setShownValue(double value);
    bool isDragging() const { return m_dragging; }
    QSize sizeHint() const override;

signals:
    // The user moved the knob (every step of a drag).
    void moved(double value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double valueAt(qreal x) const;
    QRectF track() const;
    void move(double value);

    double m_lower, m_upper, m_step;
    double m_value;
    bool m_dragging = false;
    std::optional<double> m_pending;
};

// A rounded field for a whole number, right-aligned. It commits on Return or when it loses the
// focus; the panel parses the text and shows the stored number again.
class NumberField : public QWidget {
    Q_OBJECT
public:
    explicit NumberField(int width, QWidget* parent = nullptr);
    ~NumberField() override;
    QLineEdit* editor() const { return m_editor; }
    // Shows a text unless the user is typing in the field.
    void setShownText(const QString& text);
    QSize sizeHint() const override;

signals:
    void committed(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColours();

    QLineEdit* m_editor;
};

}  // namespace quarrix
