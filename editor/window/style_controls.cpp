/*
 * Makes the row of small controls for the current tool's style, and the row for PDF forms.
 * makeStyleControls() reads the editor's mode once and builds the colour well and pickers that
 * mode calls for; they start with the editor's values and write later choices straight to it.
 * SignatureChooser asks the editor for the signature and colour each time it paints, and
 * FormControls asks editorSheets() about the form at each refresh(). The handlers hold the editor
 * by reference, so it must outlive the widgets.
 */
#include "editor/window/style_controls.h"

#include "editor/window/editor_buttons.h"
#include "editor/window/editor_sheets.h"
#include "editor/window/page_geometry.h"
#include "look/components.h"
#include "look/fonts.h"
#include "look/icons.h"
#include "look/option_controls.h"
#include "look/styled_button.h"
#include "look/theme.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quarrix::editor {

namespace {

std::vector<SizeOption> pointOptions(std::initializer_list<int> values) {
    std::vector<SizeOption> options;
    for (int value : values) options.push_back({double(value), QStringLiteral("%1 pt").arg(value)});
    return options;
}

// A size picker in the look's pop-up style; a value that is not among the options shows none.
PopUpButton* makePicker(const QString& name, const std::vector<SizeOption>& options, double value, int width,
                        std::function<void(double)> set, QWidget* parent) {
    QStringList captions;
    int chosen = -1;
    for (size_t i = 0; i < options.size(); ++i) {
        captions << options[i].caption;
        // Compared with a tolerance because the value is a double: 12.004 still selects "12 pt",
        // while 13 matches nothing and leaves chosen at −1.
        if (std::abs(options[i].value - value) < 0.01) chosen = int(i);
    }
    auto* picker = new PopUpButton(captions, width, parent);
    picker->setAccessibleName(name);
    picker->setToolTip(name);
    picker->setFixedWidth(width);
    takesTabFocus(picker);
    picker->setSelected(chosen);
    // The handler keeps its own copy of options, as the caller's temporary list is gone by the
    // time the user picks. Captions were added in the same order, so the index fits both.
    QObject::connect(picker, &PopUpButton::chosen, picker,
                     [options, set = std::move(set)](int index) { set(options[size_t(index)].value); });
    return picker;
}

}  // namespace

std::vector<SizeOption> textSizeOptions() { return pointOptions({10, 12, 14, 16, 18, 24, 32, 48}); }
std::vector<SizeOption> lineWidthOptions() { return pointOptions({1, 2, 3, 5, 8}); }
std::vector<SizeOption> signatureSizeOptions() {
    return {{110, QStringLiteral("Small")}, {160, QStringLiteral("Medium")}, {220, QStringLiteral("Large")}};
}

ColorWell::ColorWell(QWidget* parent) : QAbstractButton(parent) {
    setToolTip(QStringLiteral("Colour"));
    setAccessibleName(QStringLiteral("Colour"));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    takesTabFocus(this, 7);
}

void ColorWell::setColor(const QColor& color) {
    m_color = color;
    update();
}

void ColorWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Theme::edge(box), 1));
    painter.setBrush(Theme::chip());
    painter.drawRoundedRect(box, 7, 7);
    QColor swatch = m_color;
    // The copy is painted opaque so that a nearly transparent colour can still be seen; m_color
    // keeps its alpha.
    swatch.setAlphaF(1);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
    painter.setBrush(swatch);
    painter.drawRoundedRect(box.adjusted(4, 4, -4, -4), 4, 4);
}

SignatureChooser::SignatureChooser(PdfEditor& editor, QWidget* parent) : QAbstractButton(parent), m_editor(editor) {
    setToolTip(QStringLiteral("Change the signature, or draw or type a new one"));
    setAccessibleName(toolTip());
    setCursor(Qt::PointingHandCursor);
    takesTabFocus(this, Theme::smallRadius);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] { m_editor.showSignatures(); });
}

// Must add up the same steps paintEvent() walks through: margin 10, content, gap 8, chevron 9,
// margin 10. With a signature that is 10 + 84 + 8 + 9 + 10 = 121; a text width can be fractional,
// so the sum is rounded up.
QSize SignatureChooser::sizeHint() const {
    const double content = m_editor.signature() ? 84 : QFontMetricsF(Fonts::system(12, QFont::DemiBold)).horizontalAdvance(QStringLiteral("Choose…"));
    return {int(std::ceil(10 + content + 8 + 9 + 10)), 34};
}

void SignatureChooser::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
    painter.setPen(Qt::NoPen);
    // The box is white whatever the theme, so the caption and chevron use fixed dark colours
    // instead of the theme's.
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, Theme::smallRadius, Theme::smallRadius);
    painter.setPen(QPen(Theme::edge(box), 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, Theme::smallRadius, Theme::smallRadius);
    double x = 10;
    if (const auto& signature = m_editor.signature()) {
        editorSheets().paintSignature(painter, *signature, QRectF(x, 4, 84, 26), toQColor(m_editor.color()), 1.6);
        x += 84;
    } else {
        painter.setFont(Fonts::system(12, QFont::DemiBold));
        painter.setPen(QColor(30, 30, 30));
        const double width = QFontMetricsF(painter.font()).horizontalAdvance(QStringLiteral("Choose…"));
        painter.drawText(QRectF(x, 0, width + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Choose…"));
        x += width;
    }
    // x is now the end of the content in either branch: with a signature 10 + 84 = 94, so the
    // chevron spans 102 to 111 and leaves 10 to the edge at 121.
    Icons::paint(painter, QRectF(x + 8, 0, 9, height()), "chevron.down", QColor(110, 110, 115), 9);
}

// The row fits the mode at the time of the call and doesn't follow later mode changes; another
// mode needs a new row.
QWidget* makeStyleControls(PdfEditor& editor, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const Mode mode = editor.mode();
    if (modeInfo(mode).hasColor) {
        auto* well = new ColorWell(row);
        well->setColor(toQColor(editor.color()));
        // mode is captured by value, so the colour goes to the mode the well was built for.
        // getColor() runs its own event loop until the dialog closes and returns an invalid colour
        // on Cancel, which leaves well and editor as they were.
        QObject::connect(well, &QAbstractButton::clicked, row, [&editor, well, mode] {
            const QColor picked = QColorDialog::getColor(well->color(), well->window(), QStringLiteral("Colour"));
            if (!picked.isValid()) return;
            well->setColor(picked);
            editor.setColor(mode, toPdfColor(picked));
        });
        layout->addWidget(well);
    }
    switch (mode) {
    case Mode::Text:
        layout->addWidget(makePicker(QStringLiteral("Text size"), textSizeOptions(), editor.fontSize(), 80,
                                     [&editor](double value) { editor.setFontSize(value); }, row));
        break;
    case Mode::Sign:
        layout->addWidget(makePicker(QStringLiteral("Signature size"), signatureSizeOptions(), editor.signatureWidth(), 92,
                                     [&editor](double value) { editor.setSignatureWidth(value); }, row));
        layout->addWidget(new SignatureChooser(editor, row));
        break;
    case Mode::Draw:
    case Mode::Rectangle:
        layout->addWidget(makePicker(QStringLiteral("Line width"), lineWidthOptions(), editor.lineWidth(), 72,
                                     [&editor](double value) { editor.setLineWidth(value); }, row));
        break;
    default: break;
    }
    return row;
}

FormControls::FormControls(PdfEditor& editor, QWidget* parent) : QWidget(parent), m_editor(editor) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* pill = new Pill(QStringLiteral("Form"), std::string("list.bullet.rectangle.portrait"), this);
    pill->setToolTip(QStringLiteral(
        "This PDF has form fields. Click one in Select mode to fill it in; each entry can be undone."));
    layout->addWidget(pill);
    auto* reset = new StyledButton(QStringLiteral("Reset"), ButtonStyle::SoftPill, this);
    reset->setSymbol(std::string("arrow.counterclockwise"));
    reset->setToolTip(QStringLiteral("Put every field back the way it was when the PDF opened"));
    takesTabFocus(reset);
    connect(reset, &QAbstractButton::clicked, this, [this] { editorSheets().resetForm(m_editor); });
    layout->addWidget(reset);
    m_reset = reset;
    refresh();
}

// Keeps no state of its own, so it has to be called again when the form or its entries change.
// Without a form the whole widget is hidden, pill included; Reset shows only once something was
// edited.
void FormControls::refresh() {
    setVisible(editorSheets().hasForm(m_editor));
    m_reset->setVisible(editorSheets().formEdited(m_editor));
}

}  // namespace quarrix::editor
