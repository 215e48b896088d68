// A text label in one of the look's text styles. Its colour is a token, looked up again whenever
// the theme or light and dark change, so a label never keeps the colour it was built in.
#pragma once

#include <QLabel>

namespace quarrix {

// Warning is the status orange of notes that something needs the user.
enum class TextStyle { Primary, Secondary, AccentText, OnAccent, Warning };

class ThemedLabel : public QLabel {
    Q_OBJECT

public:
    ThemedLabel(const QString& text, const QFont& font, TextStyle style, QWidget* parent = nullptr);

    TextStyle textStyle() const { return m_style; }
    void setTextStyle(TextStyle style);

private:
    void applyColor();

    TextStyle m_style;
};

QColor textColor(TextStyle style);

}  // namespace quarrix
