/*
 * Builds the footer row and keeps it in step with the PdfEditor, which holds the state. Clicks go
 * straight to the editor; refresh reads everything back into the controls and has to run after the
 * editor changes. saveStatus boils the editor's state down to one line that StatusLine shows, and
 * a click on that line works the status out again before it acts. fitHint shares the width the
 * other controls leave between the hint and the status line, on refresh, on resize and when the
 * row asks for a new layout.
 */
#include "editor/window/editor_footer.h"

#include "editor/window/editor_buttons.h"
#include "engine/item_result.h"
#include "look/components.h"
#include "look/focus_ring.h"
#include "look/fonts.h"
#include "look/icons.h"
#include "look/scroll_column.h"
#include "look/styled_button.h"
#include "look/theme.h"
#include "look/themed_label.h"

#include <QCheckBox>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QToolTip>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace quarrix::editor {

namespace {

// Accent and secondary follow the theme, while orange and green are fixed. The return after the
// switch serves a value outside the enumeration.
QColor tintColor(SaveStatus::Tint tint) {
    switch (tint) {
    case SaveStatus::Tint::Accent: return Theme::accent();
    case SaveStatus::Tint::Orange: return QColor(0xff, 0x95, 0x00);
    case SaveStatus::Tint::Green: return QColor(0x28, 0xa7, 0x45);
    case SaveStatus::Tint::Secondary: return Theme::secondary();
    }
    return Theme::secondary();
}

QString fileName(const std::filesystem::path& path) { return QString::fromStdString(path.filename().string()); }

// The mode's hint on one line: it gives up its width first and shows the whole text on hover.
class HintLabel : public QWidget {
public:
    explicit HintLabel(QWidget* parent) : QWidget(parent) {
        // Ignored makes the layout disregard the width in sizeHint, so the label can stretch over
        // spare room and shrink to the minimum width that fitHint sets.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    void setText(const QString& text) {
        // refresh sets the hint each time it runs; the same text again costs no repaint.
        if (text == m_text) return;
        m_text = text;
        setToolTip(text);
        update();
    }
    QSize sizeHint() const override {
        // The text starts at 19, after a symbol of 14 and a gap of 5. The twentieth point makes up
        // for the fraction that int() cuts off.
        return {int(QFontMetricsF(Fonts::callout()).horizontalAdvance(m_text)) + 20, int(QFontMetricsF(Fonts::callout()).height()) + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = Theme::secondary();
        Icons::paint(painter, QRectF(0, 0, 14, height()), "info.circle", color, 12);
        painter.setFont(Fonts::callout());
        painter.setPen(color);
        // At the footer's narrowest, 16 points, this box lies wholly past the widget's right edge,
        // so the symbol is all that shows.
        const QRectF textBox(19, 0, width() - 19, height());
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(m_text, Qt::ElideRight, int(textBox.width())));
    }

private:
    QString m_text;
};

QWidget* footerDivider(QWidget* parent) {
    auto* divider = new SecondaryRule(0.3, parent);
    divider->setFixedSize(1, 22);
    return divider;
}

}  // namespace

// The order of the tests decides: a notice hides everything else, then unsaved changes count, then
// whether a saved file exists. Changes without a saved file give "Not saved yet", with one
// "Unsaved changes"; no changes give "No changes yet" or "Saved" with the name. Both unsaved
// states carry no action, so the line is no link to a file that is behind the editor.
SaveStatus saveStatus(const PdfEditor& editor) {
    if (const auto& notice = editor.notice())
        return {QString::fromStdString(notice->text), "doc.on.doc.fill", SaveStatus::Tint::Accent,
                QStringLiteral("Show in Files"), SaveStatus::Action::RevealNotice};
    const auto& saved = editor.savedURL();
    if (editor.isDirty()) {
        if (!saved)
            return {QStringLiteral("Not saved yet"), "circle.fill", SaveStatus::Tint::Orange,
                    QStringLiteral("Save to keep your changes"), SaveStatus::Action::None};
        return {QStringLiteral("Unsaved changes"), "circle.fill", SaveStatus::Tint::Orange,
                QStringLiteral("Changes since “%1” was saved").arg(fileName(*saved)), SaveStatus::Action::None};
    }
    if (!saved) return {QStringLiteral("No changes yet"), "circle", SaveStatus::Tint::Secondary, {}, SaveStatus::Action::None};
    QString text = QStringLiteral("Saved ") + fileName(*saved);
    // Without a known size the text simply ends after the file name.
    if (const auto& size = editor.savedSize()) text += QStringLiteral(" · ") + QString::fromStdString(formatBytes(*size));
    return {text, "checkmark.circle.fill", SaveStatus::Tint::Green, QStringLiteral("Show in Files"),
            SaveStatus::Action::RevealSaved};
}

// Switch ----------------------------------------------------------------------------------------

SwitchToggle::SwitchToggle(const QString& caption, QWidget* parent) : QAbstractButton(parent) {
    setText(caption);
    // A checkable button flips its state before it emits clicked, so the bool SaveOptionsView
    // receives is the new one.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // No radius is given because the switch draws its own ring in paintEvent.
    takesTabFocus(this);
    // Its ring hugs the track, not the caption.
    FocusRing::setDrawsOwnRing(this);
    // A caption is never cut: the footer's status line and hint give way instead.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The track stands in from the left edge by the room its focus ring needs.
constexpr qreal trackInset = 2.5;

QSize SwitchToggle::sizeHint() const {
    // Inset, track, gap, caption and 2 spare. The caption really starts at 34.5, but int() turns
    // the inset of 2.5 into 2; the spare points cover that half and the caption's lost fraction. A
    // caption 40 wide gives 76, leaving 41.5 for it.
    return {int(trackInset) + 26 + 6 + int(QFontMetricsF(Fonts::system(12)).horizontalAdvance(text())) + 2, 20};
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 20 high the track's top is (20 - 15) / 2 = 2.5, the same as its left inset, so a ring 2
    // points outside it still fits in the widget.
    const QRectF track(trackInset, (height() - 15) / 2.0, 26, 15);
    if (FocusRing::isShown(this)) FocusRing::paint(painter, track.adjusted(-2, -2, 2, 2), track.height() / 2 + 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? Theme::accent() : withAlpha(Theme::secondary(), 0.3));
    painter.drawRoundedRect(track, 7.5, 7.5);
    const qreal knob = 13;
    // A knob of 13 in a track of 15 leaves 1 point around it. Its left edge sits at 3.5 when off
    // and at 28.5 - 13 - 1 = 14.5 when on.
    const QRectF knobBox(isChecked() ? track.right() - knob - 1 : track.left() + 1, track.top() + 1, knob, knob);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    painter.drawEllipse(knobBox);
    painter.setFont(Fonts::system(12));
    painter.setPen(Theme::primary());
    painter.drawText(QRectF(track.right() + 6, 0, width() - track.right() - 6, height()), Qt::AlignVCenter | Qt::AlignLeft,
                     text());
}

// Save options ----------------------------------------------------------------------------------

SaveOptionsView::SaveOptionsView(PdfEditor& editor, bool compact, QWidget* parent) : QWidget(parent), m_editor(editor) {
    struct Toggle {
        QString compactCaption;
        QString fullCaption;
        QString help;
    };
    const Toggle toggles[] = {
        {QStringLiteral("Flatten"), QStringLiteral("Flatten edits into the pages"),
         QStringLiteral("On: edits become part of the pages, so they look the same everywhere and can’t be pulled apart. "
                        "Off: they stay editable in Preview and other PDF apps.")},
        {QStringLiteral("Compress"), QStringLiteral("Compress images (smaller file)"),
         QStringLiteral("Re-saves pictures as screen-resolution JPEGs for a smaller file. Text and drawings stay sharp.")},
        {QStringLiteral("Keep password"), QStringLiteral("Keep the password"),
         QStringLiteral("On: the copy needs the same password to open. Off: it opens without one (bookmarks aren’t kept).")},
    };
    // The same three options make a row of switches for the footer or a column of check boxes. The
    // casts give both branches of each choice one common type.
    QBoxLayout* layout = compact ? static_cast<QBoxLayout*>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    layout->setSpacing(compact ? 12 : 6);
    layout->setContentsMargins(compact ? QMargins() : QMargins(16, 10, 16, 10));
    QAbstractButton* made[3];
    for (int i = 0; i < 3; ++i) {
        QAbstractButton* button = compact ? static_cast<QAbstractButton*>(new SwitchToggle(toggles[i].compactCaption, this))
                                          : new QCheckBox(toggles[i].fullCaption, this);
        button->setToolTip(toggles[i].help);
        layout->addWidget(button);
        // The order of `toggles` is fixed by the assignments below: 0 is flatten, 1 compress, 2
        // keep password. Reordering the table alone would wire the captions to the wrong settings.
        made[i] = button;
    }
    if (compact) setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_flatten = made[0];
    m_compress = made[1];
    m_keepPassword = made[2];
    // These listen to clicked, not toggled: setChecked in refresh emits toggled as well, and would
    // then write the value just read back into the editor.
    connect(m_flatten, &QAbstractButton::clicked, this, [this](bool on) { m_editor.setFlatten(on); });
    connect(m_compress, &QAbstractButton::clicked, this, [this](bool on) { m_editor.setCompress(on); });
    connect(m_keepPassword, &QAbstractButton::clicked, this, [this](bool on) { m_editor.setKeepPassword(on); });
    refresh();
}

void SaveOptionsView::refresh() {
    m_flatten->setChecked(m_editor.flatten());
    m_compress->setChecked(m_editor.compress());
    m_keepPassword->setChecked(m_editor.keepPassword());
    // A hidden switch gives its room back to the row, which is why the footer calls fitHint after
    // this refresh.
    m_keepPassword->setVisible(m_editor.isProtected());
}

// Status line -----------------------------------------------------------------------------------

StatusLine::StatusLine(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    FocusRing::setShapeRadius(this, 4);
    // The same limit as in sizeHint, so spare width in the row goes to the hint and does not
    // stretch a short status.
    setMaximumWidth(260);
    // When the row is short of room, a long notice or file name is cut in the middle rather than
    // the switches beside it; the symbol and a few letters show until the footer makes it
    // narrower still (fitHint).
    setMinimumWidth(minimumWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusLine::setStatus(const SaveStatus& status) {
    m_status = status;
    setText(status.text);
    setToolTip(status.help);
    setAccessibleName(status.text);
    // One test decides the cursor, the Tab stop and, in paintEvent, the colour and underline, so a
    // status with an action looks and behaves as a link throughout.
    const bool isLink = status.action != SaveStatus::Action::None;
    setCursor(isLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A link is a stop of the Tab chain; a plain status is only read.
    setFocusPolicy(isLink ? Qt::TabFocus : Qt::NoFocus);
    // The width hint depends on the text. This makes the row's layout measure again, and its
    // LayoutRequest reaches the footer's eventFilter, which fits the hint.
    updateGeometry();
    update();
}

QSize StatusLine::sizeHint() const {
    // The symbol takes 8 and the gap 5, which add up to the 13 where paintEvent starts the text; 2
    // are spare. A long name stops at 260 and is cut when drawn.
    const int width = 8 + 5 + int(QFontMetricsF(Fonts::callout()).horizontalAdvance(text())) + 2;
    return {std::min(width, 260), int(QFontMetricsF(Fonts::callout()).height()) + 4};
}

void StatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    Icons::paint(painter, QRectF(0, 0, 9, height()), m_status.symbol, tintColor(m_status.tint), 8);
    const bool isLink = m_status.action != SaveStatus::Action::None;
    QFont font = Fonts::callout();
    font.setUnderline(isLink && underMouse());
    painter.setFont(font);
    painter.setPen(isLink ? Theme::accentText() : Theme::secondary());
    const QRectF textBox(13, 0, width() - 13, height());
    // A file name in a link keeps both its ends; a plain status keeps its first words.
    if (showsText())
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font).elidedText(text(), isLink ? Qt::ElideMiddle : Qt::ElideRight,
                                                       int(textBox.width())));
}

// Where not even three letters fit, the symbol stands alone.
bool StatusLine::showsText() const {
    // Measured with the same font and the same 13 points as in paintEvent, so both agree on what
    // fits. "Saved a.pdf" passes if the whole of it fits or if "Sav…" does; at the width of the
    // symbol alone the room is 0 and it fails.
    const QFontMetricsF metrics(Fonts::callout());
    const qreal room = width() - 13;
    return metrics.horizontalAdvance(text()) <= room || metrics.horizontalAdvance(text().left(3) + QChar(0x2026)) <= room;
}

bool StatusLine::event(QEvent* event) {
    // The symbol alone says its status on hover.
    if (event->type() == QEvent::ToolTip && !showsText()) {
        const QString tip = m_status.help.isEmpty() ? text() : text() + QLatin1Char('\n') + m_status.help;
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        // Ends the event here; the base class would otherwise go on to show the plain tooltip,
        // which lacks the status text.
        return true;
    }
    return QAbstractButton::event(event);
}

// Footer ----------------------------------------------------------------------------------------

EditorFooter::EditorFooter(PdfEditor& editor, std::function<void(const std::filesystem::path&)> reveal, QWidget* parent)
    : SurfaceWidget(SurfaceLevel::Panel, Theme::panelRadius, Border::Solid, parent), m_editor(editor) {
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    // Where even the narrowest hint leaves the row wider than the window, it scrolls across
    // inside the panel; Tab brings each control into view.
    m_row = new ShadowedContent;
    frame->addWidget(makeScrollingRow(m_row));
    QWidget* row = m_row;
    // Installed before the controls exist, so a layout request could come while the row is half
    // built. eventFilter therefore waits for m_status, which is made after m_hint.
    row->installEventFilter(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 8, 14, 8);
    layout->setSpacing(10);
    QFont labelFont = Fonts::rounded(12, QFont::DemiBold);
    labelFont.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    m_pageLabel = new ThemedLabel(QString(), labelFont, TextStyle::Primary, row);
    // Up to this width a change of the page label leaves the buttons beside it where they are.
    m_pageLabel->setMinimumWidth(86);
    layout->addWidget(m_pageLabel);
    auto* rotateLeft = new IconButton("rotate.left", QStringLiteral("Rotate this page left"), IconButton::Shape::Circle, row);
    connect(rotateLeft, &QAbstractButton::clicked, this, [this] { m_editor.rotateCurrentPage(-90); });
    layout->addWidget(rotateLeft);
    auto* rotateRight = new IconButton("rotate.right", QStringLiteral("Rotate this page right"), IconButton::Shape::Circle, row);
    connect(rotateRight, &QAbstractButton::clicked, this, [this] { m_editor.rotateCurrentPage(90); });
    layout->addWidget(rotateRight);
    m_deletePage = new IconButton("trash", QStringLiteral("Delete this page"), IconButton::Shape::Circle, row);
    connect(m_deletePage, &QAbstractButton::clicked, this, [this] { m_editor.deleteCurrentPage(); });
    layout->addWidget(m_deletePage);
    layout->addSpacing(4);
    layout->addWidget(footerDivider(row));
    layout->addSpacing(4);
    m_hint = new HintLabel(row);
    m_hint->setMinimumWidth(hintWidth);
    // The one widget given a stretch factor, so spare width in the row ends up here.
    layout->addWidget(m_hint, 1);
    layout->addSpacing(8);
    m_options = new SaveOptionsView(editor, true, row);
    layout->addWidget(m_options);
    m_status = new StatusLine(row);
    connect(m_status, &QAbstractButton::clicked, this, [this, reveal] {
        // Worked out anew rather than taken from the line: the notice or the saved file may have
        // changed since it was drawn. Each optional is tested again before use. `reveal` is
        // captured by value because the parameter ends with the constructor.
        const SaveStatus status = saveStatus(m_editor);
        if (status.action == SaveStatus::Action::RevealNotice && m_editor.notice()) reveal(m_editor.notice()->url);
        if (status.action == SaveStatus::Action::RevealSaved && m_editor.savedURL()) reveal(*m_editor.savedURL());
    });
    layout->addWidget(m_status);
    m_saveAs = new StyledButton(QStringLiteral("Save As…"), ButtonStyle::SoftPill, row);
    m_saveAs->setToolTip(QStringLiteral("Choose where the copy goes and what it’s called (Ctrl+Shift+S)"));
    m_saveAs->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    takesTabFocus(m_saveAs);
    connect(m_saveAs, &QAbstractButton::clicked, this, [this] { m_editor.saveAs(); });
    layout->addWidget(m_saveAs);
    m_save = new StyledButton(QStringLiteral("Save Copy"), ButtonStyle::Accent, row);
    m_save->setSymbol(std::string("square.and.arrow.down"));
    m_save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    takesTabFocus(m_save);
    connect(m_save, &QAbstractButton::clicked, this, [this] { m_editor.save(); });
    layout->addWidget(m_save);
    // Comes last because it uses the controls made above.
    refresh();
}

std::vector<QWidget*> EditorFooter::tabStops() const {
    std::vector<QWidget*> stops;
    // Children are found in the order they were made, including the switches inside the options
    // view. The constructor makes them from left to right, so creating a button at another point
    // there moves its Tab stop. Label and hint are no buttons and stay out.
    for (QWidget* control : m_row->findChildren<QAbstractButton*>()) stops.push_back(control);
    return stops;
}

void EditorFooter::resizeEvent(QResizeEvent* event) {
    SurfaceWidget::resizeEvent(event);
    fitHint();
}

// A control that changed its width (a new status, a button's font once polished) changes what
// the hint and the status line may have.
bool EditorFooter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_row && event->type() == QEvent::LayoutRequest && m_status) fitHint();
    // The event is passed on, since the row's own layout still has to act on it.
    return SurfaceWidget::eventFilter(watched, event);
}

void EditorFooter::fitHint() {
    // The hint keeps its 130 points while the status line can still be cut shorter; only in a
    // window too narrow for both does it shrink further, down to its symbol, and then the status
    // line to its symbol too (its colour still tells where the copy stands), so that neither the
    // switches' captions nor the buttons are ever cut. Narrower still, the row scrolls.
    const int others = m_row->layout()->minimumSize().width() - m_hint->minimumWidth() - m_status->QWidget::minimumWidth();
    // `others` is the row's minimum less the two widths set here last time, so the result does not
    // depend on the previous fit.
    const int room = width() - others;
    // With 700 for the others, a width of 900 leaves 200 and the hint gets its full 130. A width
    // of 840 leaves 140: 40 are kept for the status line and the hint gets 100.
    const int hint = std::clamp(room - StatusLine::minimumWidth, hintSymbolWidth, hintWidth);
    // At a width of 740 the hint is down to 16 and the status line gets 24. At 720 it stops at 13,
    // the row needs 729 and scrolls.
    const int status = std::clamp(room - hint, StatusLine::symbolWidth, StatusLine::minimumWidth);
    // Setting a minimum width causes another LayoutRequest and so another call. Leaving equal
    // values alone is what ends that round.
    if (hint != m_hint->minimumWidth()) m_hint->setMinimumWidth(hint);
    // The getter needs its QWidget:: because the constant StatusLine::minimumWidth hides it.
    if (status != m_status->QWidget::minimumWidth()) m_status->setMinimumWidth(status);
}

void EditorFooter::refresh() {
    m_pageLabel->setText(QString::fromStdString(m_editor.pageLabel()));
    m_deletePage->setEnabled(m_editor.canDeletePage());
    // m_hint is held as a plain QWidget because HintLabel is known to this source file alone; the
    // constructor puts nothing else there, so the cast holds.
    static_cast<HintLabel*>(m_hint)->setText(QString::fromStdString(m_editor.hint()));
    m_options->refresh();
    m_status->setStatus(saveStatus(m_editor));
    fitHint();  // the Keep password switch may have come or gone
    const auto& saved = m_editor.savedURL();
    const QString title = saved ? QStringLiteral("Save") : QStringLiteral("Save Copy");
    if (m_save->text() != title) {
        m_save->setText(title);
        m_save->updateGeometry();
    }
    // A document without changes can still be saved once as a copy; after that the button waits
    // for the next change.
    m_save->setEnabled(m_editor.isDirty() || !saved);
    m_save->setToolTip(saved ? QStringLiteral("Updates “%1”. The original isn’t changed. (Ctrl+S)").arg(fileName(*saved))
                             : QStringLiteral("Saves “%1”. The original isn’t changed. (Ctrl+S)")
                                   .arg(QString::fromStdString(m_editor.defaultCopyName())));
    update();
}

}  // namespace quarrix::editor
