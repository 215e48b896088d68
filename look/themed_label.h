// A text label in one of the look's text styles. Its colour is a token, looked up again whenever
// the theme or light and dark change, so a label never keeps the colour it was built in.
#pragma once

#include <QLabel>

namespace quarrix {

enum class TextStyle { Primary, Secondary, AccentText, OnAccent };

class ThemedLabel : public QLabel {
    Q_OBJECT

public:
    ThemedLabel(const QString& text, const QFont& font, TextStyle style, QWidget* parent = nullptr);

    TextStyle textStyle() const { return m_style; }

private:
    void applyColor();

    TextStyle m_style;
};

QColor textColor(TextStyle style);

}  // namespace quarrix
