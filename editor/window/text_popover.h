// The small form in which the user types the text of a new text box, changes a text box, or
// rewrites selected page text: a title, a multi-line field and two buttons, shown as a popover
// beside a point of the page. It knows nothing of PDFs.
//
// Keys: Return adds a line; Ctrl+Return confirms (`done`, with the text trimmed of spaces and line
// breaks at both ends, possibly empty: the caller decides what empty means); Escape cancels
// (`cancelled`). Either closes the popover first. A click outside closes it without either
// signal, as a transient popover does. The popover deletes itself once closed.
#pragma once

#include <QWidget>

#include <functional>

class QPlainTextEdit;

namespace quarrix::editor {

// What the editor asks with the popover.
struct TextRequest {
    QString title;
    QString button;
};
namespace TextRequests {
inline const TextRequest addText{QStringLiteral("Add text"), QStringLiteral("Add")};
inline const TextRequest editTextBox{QStringLiteral("Edit text"), QStringLiteral("Done")};
inline const TextRequest replaceText{QStringLiteral("Edit text"), QStringLiteral("Replace")};
}  // namespace TextRequests

// The anchor in the page view for a rectangle in the view's coordinates: the rectangle clipped to
// the view, or, when nothing of it is left (a point request is always an empty rectangle), the
// 1 × 1 rectangle at the centre of the unclipped one.
QRectF popoverAnchor(const QRectF& rect, const QRectF& viewBounds);
// Where a popover of size goes for an anchor (both in screen coordinates): centred above the
// anchor, else below it when there is no room above, and kept on the screen.
QPoint popoverPosition(const QRect& anchor, const QSize& size, const QRect& screen);

class TextPopover : public QWidget {
    Q_OBJECT

public:
    TextPopover(const TextRequest& request, const QString& initial, QWidget* parent = nullptr);

    // Opens beside anchor (in over's coordinates; see popoverAnchor) with the field focused and the
    // initial text in place.
    void popup(QWidget* over, const QRectF& anchor);

    QString text() const;
    QPlainTextEdit* field() const { return m_field; }
    // The text as `done` hands it over.
    static QString trimmed(const QString& text);

    // Opens one over `over` and calls completion with the text when the user confirms.
    static TextPopover* prompt(QWidget* over, const QRectF& anchor, const TextRequest& request, const QString& initial,
                               std::function<void(const QString&)> completion);

    // Ctrl+Return, as the confirm button does.
    void confirm();
    // Escape, as the Cancel button does.
    void cancel();

signals:
    void done(const QString& text);
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPlainTextEdit* m_field;
    bool m_finished = false;
};

}  // namespace quarrix::editor
