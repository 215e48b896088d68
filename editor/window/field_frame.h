// The frame of a text field in the editor's small forms: a rounded chip-coloured tile with the
// light edge of the look drawn just inside it, around a borderless editor inset by a margin.
#pragma once

#include <QWidget>

namespace quarrix::editor {

class FieldFrame : public QWidget {
    Q_OBJECT

public:
    // Takes field, strips its own frame and background, and insets it by the margins.
    FieldFrame(QWidget* field, const QMargins& margins, QWidget* parent = nullptr);

    QWidget* field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_field;
};

}  // namespace quarrix::editor
