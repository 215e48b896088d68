// The toolbar's style and form controls. The style controls set how the next marks look, as the
// mode asks: a colour well, one size picker (text size, signature size or line width) and, in
// Sign mode, the chooser that shows the current signature and opens the signature sheet. The form
// controls say the PDF has fields and, once one changed, offer to put them all back.
#pragma once

#include "editor/pdf_editor.h"

#include <QAbstractButton>
#include <QWidget>

namespace quarrix::editor {

class ColorWell : public QAbstractButton {
    Q_OBJECT

public:
    explicit ColorWell(QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {34, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

class SignatureChooser : public QAbstractButton {
    Q_OBJECT

public:
    explicit SignatureChooser(PdfEditor& editor, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PdfEditor& m_editor;
};

// The picker options: value in points and caption.
struct SizeOption {
    double value;
    QString caption;
};
std::vector<SizeOption> textSizeOptions();
std::vector<SizeOption> lineWidthOptions();
std::vector<SizeOption> signatureSizeOptions();

// The style controls of the editor's current mode, in a row; an empty row for Select and
// White-out. Rebuilt whenever the mode changes.
QWidget* makeStyleControls(PdfEditor& editor, QWidget* parent = nullptr);

class FormControls : public QWidget {
    Q_OBJECT

public:
    explicit FormControls(PdfEditor& editor, QWidget* parent = nullptr);
    void refresh();

private:
    PdfEditor& m_editor;
    QWidget* m_reset;
};

}  // namespace quarrix::editor
