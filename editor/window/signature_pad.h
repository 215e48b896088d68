// The white surface on which the user signs with the mouse, a touchpad or a pen. A press starts a
// stroke, every reported move adds a point (none are thinned out, so fast writing keeps its
// shape), and the release hands the stroke to `strokes`. Points outside the pad are pinned to its
// nearest edge, so a signature that runs off the pad keeps going along the border rather than
// jumping. The pad keeps no history of its own: its owner clears it by setting empty strokes.
//
// It is white with black marks in every theme, like the paper it stands for.
#pragma once

#include "editor/window/signature_glyphs.h"

#include <QWidget>

namespace quarrix::editor {

class SignaturePad : public QWidget {
    Q_OBJECT

public:
    explicit SignaturePad(QWidget* parent = nullptr);

    // The finished strokes, in the pad's coordinates (origin top left, y down).
    const PadStrokes& strokes() const { return m_strokes; }
    void setStrokes(const PadStrokes& strokes);
    // The stroke being drawn; empty while the pointer is up.
    const PadStroke& current() const { return m_current; }
    // The "Sign here" hint shows while nothing at all is drawn.
    bool showsHint() const { return m_strokes.empty() && m_current.empty(); }

    QSize sizeHint() const override { return QSize(536, 180); }

signals:
    void strokesChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void record(const QPointF& position);

    PadStrokes m_strokes;
    PadStroke m_current;
};

}  // namespace quarrix::editor
