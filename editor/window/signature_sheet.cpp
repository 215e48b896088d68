/*
 * Builds the sheet for picking or making a signature, and the dialog around it. Clicks, keystrokes
 * and pad strokes are written into m_model, and refresh() sets titles, visibility, enabled states
 * and height from that model. refreshLibrary() rebuilds the saved cards from the library and ends
 * in refresh(). useSignature() and the alert opened by confirmDelete() are the two places here
 * that change the library, and both rebuild the cards before they emit libraryChanged. The dialog
 * turns the sheet's chosen and cancelled signals into one outcome and closes itself.
 */
#include "editor/window/signature_sheet.h"

#include "editor/window/field_frame.h"
#include "editor/window/paper_card.h"
#include "editor/window/signature_pad.h"

#include "look/components.h"
#include "look/fonts.h"
#include "look/icons.h"
#include "look/option_controls.h"
#include "look/styled_button.h"
#include "look/themed_label.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace quarrix::editor {

namespace {

constexpr int sheetWidth = 580;
constexpr int sheetPadding = 22;
// Three columns have to fit: 3 × 168 plus two gaps of 12 is 528, inside the 580 − 2 × 22 = 536
// between the paddings. A card can grow to 170 at most before the sum breaks.
constexpr int savedColumnWidth = 168;
constexpr int savedCardHeight = 78;
constexpr int fontCardHeight = 70;

QColor black(qreal opacity) { return QColor::fromRgbF(0, 0, 0, float(opacity)); }

// Widgets added to a parentless layout get their parent when setLayout() runs, so the returned row
// owns them. Zero margins keep nested rows from being indented by the style's defaults.
QWidget* plainRow(QLayout* layout) {
    auto* row = new QWidget;
    row->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    return row;
}

// The symbol of the sheet on a soft violet tile.
class HeaderChip : public QWidget {
public:
    HeaderChip() { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Theme::violet(), 0.12));
        painter.drawRoundedRect(QRectF(rect()), 10, 10);
        Icons::paint(painter, QRectF(rect()), "signature", Theme::accentText(), 20);
    }
};

// The round trash button over a saved card's top-right corner. It is half see-through until the
// pointer is over its card, so a grid of cards doesn't read as a grid of trash cans.
class DeleteBadge : public QAbstractButton {
public:
    DeleteBadge(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(34, 34);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setToolTip(SignatureSheetTexts::deleteHelp);
        setAccessibleName(SignatureSheetTexts::deleteLabel);
    }
    void setProminent(bool prominent) {
        if (prominent == m_prominent) return;
        m_prominent = prominent;
        update();
    }
    bool isProminent() const { return m_prominent; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(m_prominent ? 1 : 0.55);
        // Only the drawing is inset: 34 less 5 on each side leaves a 24-pixel circle, while the
        // button's default hit test takes clicks in the full 34-pixel square.
        const QRectF circle = QRectF(rect()).adjusted(5, 5, -5, -5);
        ShadowCache::paint(painter, ShadowSpec{circle, circle.width() / 2, Theme::shadow(), 2, QPointF(0, 1)});
        painter.setPen(Qt::NoPen);
        // The chip tint is see-through; over a white card it needs the window's own colour below
        // it, or a dark theme's badge would vanish into the paper.
        painter.setBrush(Theme::backdrop(1));
        painter.drawEllipse(circle);
        painter.setBrush(isDown() ? Theme::chip().darker(110) : Theme::chip());
        painter.drawEllipse(circle);
        Icons::paint(painter, circle, "trash", Theme::secondary(), 11);
    }

private:
    bool m_prominent = false;
};

// A saved signature: the card that chooses it and the badge that deletes it.
class SavedCard : public QWidget {
public:
    // The badge is a sibling of the PaperCard, not its child, so a press on the badge goes to the
    // badge and doesn't also choose the signature. It overlaps the card: 168 − 34 puts it at x =
    // 134, y = 0, and raise() keeps it in front.
    SavedCard(const Signature& signature, bool selected, QWidget* parent = nullptr)
        : QWidget(parent), m_id(signature.id) {
        setFixedSize(savedColumnWidth, savedCardHeight);
        auto* inset = new QWidget;
        auto* layout = new QVBoxLayout(inset);
        layout->setContentsMargins(14, 10, 14, 10);
        layout->addWidget(new SignatureGlyph(signature, signatureInk(), 2));
        m_card = new PaperCard(inset, savedCardHeight, this);
        m_card->setGeometry(rect());
        m_card->setSelected(selected);
        m_card->setToolTip(SignatureSheetTexts::useCardHelp);
        m_card->setAccessibleName(SignatureSheetTexts::cardLabel(signature));
        m_badge = new DeleteBadge(this);
        m_badge->move(width() - m_badge->width(), 0);
        m_badge->raise();
    }

    const std::string& id() const { return m_id; }
    PaperCard* card() const { return m_card; }
    DeleteBadge* badge() const { return m_badge; }

    std::function<void(const std::string&, bool)> onHover;
    std::function<void()> onDelete;

protected:
    // Moving between the card and its badge stays inside this widget, so Qt sends no leave in
    // between and the badge stays prominent while the pointer goes to it.
    void enterEvent(QEnterEvent*) override {
        if (onHover) onHover(m_id, true);
    }
    void leaveEvent(QEvent*) override {
        if (onHover) onHover(m_id, false);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        QAction* remove = menu.addAction(SignatureSheetTexts::deleteMenuItem);
        // exec() blocks until the menu closes and returns null when it is dismissed, which can't
        // equal remove, so dismissing asks for no deletion.
        if (menu.exec(event->globalPos()) == remove && onDelete) onDelete();
    }

private:
    std::string m_id;
    PaperCard* m_card;
    DeleteBadge* m_badge;
};

// The dashed tile that starts a new signature.
class NewSignatureTile : public QAbstractButton {
public:
    NewSignatureTile() {
        setFixedSize(savedColumnWidth, savedCardHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setText(SignatureSheetTexts::newSignature);
        setAccessibleName(SignatureSheetTexts::newSignature);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half the 1.2-wide pen lies outside the path, so the 0.6 inset keeps the outline within
        // the widget.
        const QRectF box = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
        if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(Theme::accent(), isDown() ? 0.12 : 0.06));
            painter.drawRoundedRect(box, 12, 12);
        }
        QPen dashed(withAlpha(Theme::accent(), 0.45), 1.2);
        // Qt counts dash lengths in pen widths; dividing by 1.2 gives dashes of 5 pixels and gaps
        // of 4.
        dashed.setDashPattern({5 / 1.2, 4 / 1.2});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 11.4, 11.4);
        const QFont font = Fonts::rounded(12, QFont::DemiBold);
        const qreal textHeight = QFontMetricsF(font).height();
        // Centres icon, gap and text as one block. With a text height of 16 that is 18 + 6 + 16 =
        // 40, so top is (78 − 40) / 2 = 19, the icon ends at 37 and the text starts at 43.
        const qreal top = (height() - (18 + 6 + textHeight)) / 2;
        Icons::paint(painter, QRectF(0, top, width(), 18), "plus", Theme::accentText(), 18);
        painter.setFont(font);
        painter.setPen(Theme::accentText());
        painter.drawText(QRectF(0, top + 24, width(), textHeight), Qt::AlignCenter, text());
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};

// A font card's content: the name previewed in the font, its title below.
class FontPreview : public QWidget {
public:
    // The name comes through a callback that runs at each paint, so the preview follows the model
    // and needs just a repaint when the text changes. Whatever the callback captures must outlive
    // this widget.
    FontPreview(SignatureFont font, std::function<QString()> previewName)
        : m_font(std::move(font)), m_previewName(std::move(previewName)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area = QRectF(rect()).adjusted(10, 0, -10, 0);
        const QFont titleFont = Fonts::system(10);
        const qreal titleHeight = QFontMetricsF(titleFont).height();
        constexpr qreal previewHeight = 40;
        const qreal top = (area.height() - (previewHeight + 2 + titleHeight)) / 2;
        const QRectF previewBox(area.left(), area.top() + top, area.width(), previewHeight);
        const QFont font = scriptFont(m_font.postScriptName, 28);
        painter.fillPath(textOutline(m_previewName(), font, previewBox, 0.3), signatureInk());
        painter.setFont(titleFont);
        painter.setPen(black(0.62));
        painter.drawText(QRectF(area.left(), previewBox.bottom() + 2, area.width(), titleHeight), Qt::AlignCenter,
                         m_font.title);
    }

private:
    SignatureFont m_font;
    std::function<QString()> m_previewName;
};

}  // namespace

// m_model is filled before the body runs because the make functions read its strokes, name and
// keep flag. refreshLibrary() comes last, since its call to refresh() uses widgets from the
// header, creator and footer.
SignatureSheet::SignatureSheet(SignatureLibrary& library, const std::optional<Signature>& selected,
                               const SignatureSheetSetup& setup, QWidget* parent)
    : PastelBackground(parent), m_library(library), m_selected(selected),
      m_model(SignatureSheetModel::start(library, setup)) {
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(sheetPadding, sheetPadding, sheetPadding, sheetPadding);
    column->setSpacing(16);
    column->addWidget(makeHeader());
    m_savedList = new QWidget;
    m_savedGrid = new QGridLayout(m_savedList);
    m_savedGrid->setContentsMargins(0, 0, 0, 0);
    m_savedGrid->setHorizontalSpacing(12);
    m_savedGrid->setVerticalSpacing(12);
    m_savedGrid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_savedList);
    m_creator = makeCreator();
    column->addWidget(m_creator);
    column->addWidget(new Note(SignatureSheetTexts::note, "exclamationmark.shield"));
    column->addWidget(makeFooter());

    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel->setContext(Qt::WidgetWithChildrenShortcut);
    connect(cancel, &QShortcut::activated, this, &SignatureSheet::cancelled);
    // Return and the keypad's Enter are different keys to Qt. The shortcuts don't look at the Use
    // button's state, so useSignature() does its own checks.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* use = new QShortcut(QKeySequence(key), this);
        use->setContext(Qt::WidgetWithChildrenShortcut);
        connect(use, &QShortcut::activated, this, &SignatureSheet::useSignature);
    }
    refreshLibrary();
}

QWidget* SignatureSheet::makeHeader() {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new HeaderChip);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ThemedLabel(QString(), Fonts::rounded(17, QFont::DemiBold), TextStyle::Primary);
    m_subtitle = new ThemedLabel(QString(), Fonts::callout(), TextStyle::Secondary);
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);
    return plainRow(row);
}

QWidget* SignatureSheet::makeCreator() {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(12);
    m_methodPicker = new SegmentedControl({QStringLiteral("Draw"), QStringLiteral("Type")}, 200);
    // A start value only: the refresh() that ends the constructor selects the segment for
    // m_model.method, which may be Type.
    m_methodPicker->setSelected(0);
    m_methodPicker->setAccessibleName(QStringLiteral("Signature method"));
    connect(m_methodPicker, &SegmentedControl::chosen, this,
            [this](int index) { setMethod(index == 0 ? SignatureMethod::Draw : SignatureMethod::Type); });
    stack->addWidget(m_methodPicker);
    m_drawPad = makeDrawPad();
    m_typePad = makeTypePad();
    stack->addWidget(m_drawPad);
    stack->addWidget(m_typePad);
    return plainRow(stack);
}

QWidget* SignatureSheet::makeDrawPad() {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(8);
    m_pad = new SignaturePad;
    // Set before the connection is made: the handler calls refresh(), which dereferences m_clear
    // and footer widgets that don't exist yet.
    m_pad->setStrokes(m_model.strokes);
    connect(m_pad, &SignaturePad::strokesChanged, this, [this] {
        m_model.strokes = m_pad->strokes();
        refresh();
    });
    stack->addWidget(m_pad);
    m_clear = new StyledButton(SignatureSheetTexts::clear, ButtonStyle::SoftPill);
    connect(m_clear, &QAbstractButton::clicked, this, [this] { m_pad->setStrokes({}); });
    stack->addWidget(m_clear, 0, Qt::AlignRight);
    return plainRow(stack);
}

QWidget* SignatureSheet::makeTypePad() {
    auto* stack = new QVBoxLayout;
    stack->setSpacing(10);
    m_nameField = new QLineEdit(m_model.name);
    m_nameField->setPlaceholderText(SignatureSheetTexts::namePlaceholder);
    m_nameField->setFont(Fonts::system(16));
    auto* frame = new FieldFrame(m_nameField, QMargins(12, 0, 12, 0));
    frame->setFixedHeight(38);
    connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_model.name = text;
        for (PaperCard* card : m_fontCards) card->update();
        refresh();
    });
    stack->addWidget(frame);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const auto& fonts = SignatureFont::all();
    // The cards are stored in the order of SignatureFont::all(), and refresh() relies on equal
    // indexes in both to mark the selected font. Three go in a row: index 4 lands in row 1, column
    // 1.
    for (size_t index = 0; index < fonts.size(); ++index) {
        const SignatureFont& font = fonts[index];
        auto* card = new PaperCard(new FontPreview(font, [this] { return m_model.previewName(); }), fontCardHeight);
        card->setToolTip(font.title);
        card->setAccessibleName(font.title);
        connect(card, &QAbstractButton::clicked, this, [this, font] {
            m_model.font = font;
            refresh();
        });
        grid->addWidget(card, int(index / 3), int(index % 3));
        m_fontCards.push_back(card);
    }
    for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);
    stack->addLayout(grid);
    return plainRow(stack);
}

QWidget* SignatureSheet::makeFooter() {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_saved = new StyledButton(SignatureSheetTexts::savedSignatures, ButtonStyle::SoftPill);
    m_saved->setSymbol("chevron.left");
    connect(m_saved, &QAbstractButton::clicked, this, [this] { setCreating(false); });
    row->addWidget(m_saved);
    row->addStretch(1);
    m_keepBox = new ToggleButton(SignatureSheetTexts::keep, ToggleButton::Look::Checkbox);
    m_keepBox->setShownChecked(m_model.keep);
    m_keepBox->setToolTip(SignatureSheetTexts::keepHelp);
    m_keepBox->setFont(Fonts::rounded(13));
    connect(m_keepBox, &QAbstractButton::toggled, this, [this](bool checked) { m_model.keep = checked; });
    row->addWidget(m_keepBox);
    auto* cancel = new StyledButton(SignatureSheetTexts::cancel, ButtonStyle::SoftPill);
    cancel->setToolTip(QStringLiteral("Cancel (Esc)"));
    connect(cancel, &QAbstractButton::clicked, this, &SignatureSheet::cancelled);
    row->addWidget(cancel);
    m_use = new StyledButton(SignatureSheetTexts::use, ButtonStyle::Accent);
    m_use->setSymbol("checkmark");
    m_use->setToolTip(QStringLiteral("Use Signature (↩)"));
    connect(m_use, &QAbstractButton::clicked, this, &SignatureSheet::useSignature);
    row->addWidget(m_use);
    return plainRow(row);
}

// Rebuilds the grid instead of patching it, so pointers got earlier from savedCards() dangle after
// this call. It must not run from inside a card's own click handler, because the cards are deleted
// at once, not with deleteLater().
void SignatureSheet::refreshLibrary() {
    // takeAt() hands over the layout item but not the widget, which belongs to m_savedList, so
    // both are deleted by hand.
    while (QLayoutItem* item = m_savedGrid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int index = 0;
    for (const Signature& signature : m_library.signatures()) {
        const bool selected = m_selected && m_selected->id == signature.id;
        auto* card = new SavedCard(signature, selected);
        card->onHover = [this](const std::string& id, bool entered) {
            if (entered) m_model.enter(id);
            else m_model.leave(id);
            hoverChanged();
        };
        // The handlers hold their own copy of the signature, so they don't depend on the library's
        // list staying as it is.
        card->onDelete = [this, signature] { confirmDelete(signature); };
        connect(card->card(), &QAbstractButton::clicked, this, [this, signature] { emit chosen(signature); });
        connect(card->badge(), &QAbstractButton::clicked, this, [this, signature] { confirmDelete(signature); });
        m_savedGrid->addWidget(card, index / 3, index % 3);
        ++index;
    }
    // The tile takes the next free cell: after four signatures index is 4, so it sits in row 1,
    // column 1; with none it is alone in row 0, column 0.
    auto* tile = new NewSignatureTile;
    connect(tile, &QAbstractButton::clicked, this, [this] { setCreating(true); });
    m_savedGrid->addWidget(tile, index / 3, index % 3);
    hoverChanged();
    // "Saved Signatures" comes and goes with the library, and the sheet's height with the grid.
    if (m_saved) refresh();
}

namespace {
// The grid also holds the New Signature tile, which the cast filters out. The order follows the
// grid, and so the library.
std::vector<SavedCard*> savedCardsIn(const QGridLayout* grid) {
    std::vector<SavedCard*> cards;
    for (int index = 0; index < grid->count(); ++index)
        if (auto* card = dynamic_cast<SavedCard*>(grid->itemAt(index)->widget())) cards.push_back(card);
    return cards;
}
}  // namespace

void SignatureSheet::hoverChanged() {
    for (SavedCard* card : savedCardsIn(m_savedGrid)) card->badge()->setProminent(m_model.hovered == card->id());
}

std::vector<PaperCard*> SignatureSheet::savedCards() const {
    std::vector<PaperCard*> cards;
    for (SavedCard* card : savedCardsIn(m_savedGrid)) cards.push_back(card->card());
    return cards;
}

void SignatureSheet::setCreating(bool creating) {
    if (creating == m_model.creating) return;
    m_model.creating = creating;
    refresh();
}

void SignatureSheet::setMethod(SignatureMethod method) {
    if (method == m_model.method) return;
    m_model.method = method;
    refresh();
    if (method == SignatureMethod::Type) m_nameField->setFocus();
}

// Reads the model and doesn't change it, so it can follow any change, but only once the header,
// creator and footer are built.
void SignatureSheet::refresh() {
    const bool creating = m_model.creating;
    m_title->setText(creating ? SignatureSheetTexts::creatingTitle : SignatureSheetTexts::choosingTitle);
    m_subtitle->setText(creating ? SignatureSheetTexts::creatingSubtitle : SignatureSheetTexts::choosingSubtitle);
    m_savedList->setVisible(!creating);
    m_creator->setVisible(creating);
    const bool drawing = m_model.method == SignatureMethod::Draw;
    m_methodPicker->setSelected(drawing ? 0 : 1);
    m_drawPad->setVisible(drawing);
    m_typePad->setVisible(!drawing);
    m_clear->setEnabled(!m_model.strokes.empty());
    for (size_t index = 0; index < m_fontCards.size(); ++index)
        m_fontCards[index]->setSelected(m_model.font && *m_model.font == SignatureFont::all()[index]);
    m_saved->setVisible(m_model.offersSavedSignatures(m_library));
    m_keepBox->setVisible(creating);
    m_use->setVisible(creating);
    m_use->setEnabled(m_model.newSignature().has_value());
    // The sheet is as tall as what it shows: nothing in it scrolls.
    layout()->activate();
    // Measured after activate(), as the layout must first take in the visibility changes or it
    // could give the previous view's height. Where height depends on width, the fixed 580 decides
    // it; the minimum is a floor against squeezing.
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(sheetWidth) : sizeHint().height();
    setFixedHeight(std::max(height, layout()->totalMinimumSize().height()));
}

void SignatureSheet::useSignature() {
    if (!m_model.creating) return;
    const std::optional<Signature> signature = m_model.newSignature();
    if (!signature) return;
    // chosen goes out last, after the library is updated and the change announced, because the
    // dialog closes itself when it gets it.
    if (m_model.keep) {
        m_library.add(*signature);
        refreshLibrary();
        emit libraryChanged();
    }
    emit chosen(*signature);
}

// One alert at a time: while one is open, further requests are dropped, also those for another
// signature. open() doesn't wait for the answer, so the outcome arrives later in the finished
// handler.
void SignatureSheet::confirmDelete(const Signature& signature) {
    if (m_confirmation) return;
    // Cancel is the default, so Return never deletes; Escape or closing the box cancels too.
    auto* alert = new Alert(SignatureSheetTexts::confirmTitle, SignatureSheetTexts::confirmMessage,
                            {QStringLiteral("Cancel"), SignatureSheetTexts::confirmAction}, this);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    // The signature is captured by copy: the reference passed in may live in a card's handler, and
    // refreshLibrary() below destroys that card.
    connect(alert, &QDialog::finished, this, [this, alert, signature] {
        m_confirmation = nullptr;  // answered: the next click asks again, whenever the box goes
        // 1 is the index of the delete button in the list given to the alert; Cancel is 0.
        if (alert->chosen() != 1) return;
        m_library.remove(signature);
        // A deleted card may not get to report the pointer's leave, and its id would then stay in
        // hovered.
        m_model.leave(signature.id);
        refreshLibrary();
        emit libraryChanged();
    });
    m_confirmation = alert;
    alert->open();
}

SignatureSheetDialog::SignatureSheetDialog(SignatureLibrary& library, const std::optional<Signature>& selected,
                                           QWidget* window, const SignatureSheetSetup& setup)
    : QDialog(window) {
    setWindowTitle(QStringLiteral("Signatures"));
    setWindowModality(Qt::WindowModal);
    // The dialog deletes itself once closed, so an owner that keeps a pointer needs a guarded one
    // such as QPointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the dialog's size to the layout, so it grows and shrinks when refresh() gives the sheet
    // a new fixed height; the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_sheet = new SignatureSheet(library, selected, setup);
    layout->addWidget(m_sheet);
    connect(m_sheet, &SignatureSheet::chosen, this, [this](const Signature& signature) {
        if (m_finished) return;
        // Set before emitting and closing: close() on a visible QDialog calls reject(), which
        // would otherwise emit cancelled right after chosen.
        m_finished = true;
        emit chosen(signature);
        close();
    });
    connect(m_sheet, &SignatureSheet::cancelled, this, &SignatureSheetDialog::reject);
}

// Reached from the sheet's cancelled signal, from QDialog's own Escape handling and from close().
// m_finished lets the first outcome through and silences later ones, while QDialog::reject() runs
// each time to hide the dialog.
void SignatureSheetDialog::reject() {
    if (!m_finished) {
        m_finished = true;
        emit cancelled();
    }
    QDialog::reject();
}

}  // namespace quarrix::editor
