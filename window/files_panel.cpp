/*
 * Builds the drop zone, the selection card and the list of inputs once, then keeps them in step
 * with the application state. Signals from the state lead to refresh, which takes a snapshot, has
 * FilesPanelModel work out texts and flags, and hands the result to apply. Clicks go the other
 * way: they call the state, and its signals bring the change back here. The applied model is kept
 * in m_model, which runIfEnabled consults before it starts anything.
 */
#include "window/files_panel.h"

#include "app/app_state.h"
#include "look/components.h"
#include "look/fonts.h"
#include "look/pastel_background.h"
#include "look/stripes_image.h"
#include "look/styled_button.h"
#include "look/theme.h"
#include "window/file_thumbnail.h"
#include "window/input_row.h"
#include "window/window_widgets.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

namespace quarrix {

namespace {

constexpr int stripSize = 36;
// Neighbouring circles start 36 - 8 = 28 apart.
constexpr int stripOverlap = 8;

QFont headlineFont() { return Fonts::rounded(17, QFont::DemiBold); }
QFont captionFont() { return Fonts::rounded(11); }

// The empty drop zone: stripes under a dashed card. The stripes are drawn ahead once the zone
// has its size, while the rest of the window is readied.
class DropZone : public SurfaceWidget {
public:
    DropZone() : SurfaceWidget(SurfaceLevel::Card, Theme::cardRadius, Border::Dashed) {}

protected:
    void resizeEvent(QResizeEvent* event) override {
        SurfaceWidget::resizeEvent(event);
        // isHidden tells whether the zone itself was hidden, not whether its window is on screen
        // yet. The stripes can thus be prepared before the window first shows, and no work is
        // spent on a zone that the selection card has replaced.
        if (!isHidden()) {
            const qreal dpr = devicePixelRatioF();
            // The last argument is the zone's corner within the window, in device pixels: a corner
            // at (40, 100) with a ratio of 1.5 gives (60, 150).
            m_stripes.prepare(QSizeF(size()), dpr, (QPointF(mapTo(window(), QPoint(0, 0))) * dpr).toPoint());
        }
    }

    void paintEvent(QPaintEvent* event) override {
        {
            // The block ends this painter before the base class paints. Qt allows one active
            // painter on a widget at a time, and the card has to come after the stripes to lie
            // over them.
            QPainter painter(this);
            m_stripes.paint(painter, QSizeF(size()));
        }
        SurfaceWidget::paintEvent(event);
    }

private:
    StripesImage m_stripes;
};

// The logo of the drop zone, tilted a little as if just dropped there.
class TiltedLogo : public LogoImage {
public:
    explicit TiltedLogo(qreal size) : LogoImage(size), m_size(size) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre(m_size / 2, m_size / 2);
        // Moving the origin to the centre and back makes the logo turn around its middle. Rotating
        // alone would swing it around the top left corner.
        painter.translate(centre);
        painter.rotate(-5);
        painter.translate(-centre);
        paintLogo(painter, QRectF(QPointF(0, 0), QSizeF(m_size, m_size)));
    }

private:
    qreal m_size;
};

}  // namespace

FilesPanel::FilesPanel(AppState& state, ThumbnailLoader* loader, QWidget* parent)
    : QWidget(parent), m_state(state), m_loader(loader) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_emptyZone = makeEmptyZone();
    column->addWidget(m_emptyZone);
    m_selection = makeSelectionCard();
    column->addWidget(m_selection);
    auto* rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    m_overflow = new ThemedLabel(QString(), Fonts::roundedCallout(), TextStyle::Secondary);
    m_overflow->setContentsMargins(12, 6, 12, 6);
    // The overflow label goes in first and stays last, because applyRows inserts each new row at
    // the index just before it.
    m_rowsLayout->addWidget(m_overflow);
    column->addWidget(rows);

    // Ctrl+Return runs the tool from anywhere in the window.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        // Qt tells the main Return key from the keypad's Enter, so each needs a shortcut of its
        // own.
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, &FilesPanel::runIfEnabled);
    }

    // Whichever signal comes, the whole model is worked out again. When one action sends several
    // signals, the last refresh sees the final state, whatever their order.
    const auto changed = [this] { refresh(); };
    connect(&state, &AppState::inputsChanged, this, changed);
    connect(&state, &AppState::expandedChanged, this, changed);
    connect(&state, &AppState::isScanningChanged, this, changed);
    connect(&state, &AppState::selectedToolChanged, this, changed);
    connect(&state, &AppState::statusChanged, this, changed);
    connect(&state, &AppState::isRunningChanged, this, changed);
    connect(&state, &AppState::resultsChanged, this, changed);
    // The labels were created empty and neither card has been shown or hidden yet, so the first
    // refresh fills them. It has to come after all the widgets exist, since apply writes to them
    // without checking for null.
    refresh();
}

QWidget* FilesPanel::makeEmptyZone() {
    auto* zone = new DropZone;
    auto* row = new QHBoxLayout(zone);
    row->setContentsMargins(24, 22, 24, 22);
    row->setSpacing(18);
    row->addWidget(new TiltedLogo(54), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_dropTitle = new ThemedLabel(QString(), headlineFont(), TextStyle::Primary);
    texts->addWidget(m_dropTitle);
    texts->addWidget(new ThemedLabel(QStringLiteral("One file, a handful, or whole folders."), Fonts::roundedCallout(),
                                     TextStyle::Secondary));
    row->addLayout(texts, 1);
    row->addSpacing(12);
    auto* choose = new StyledButton(QStringLiteral("Choose Files…"), ButtonStyle::InkPill);
    choose->setSymbol("plus");
    connect(choose, &QAbstractButton::clicked, this, [this] { m_state.chooseFiles(); });
    row->addWidget(choose, 0, Qt::AlignVCenter);
    return zone;
}

// Builds the card from top to bottom: header, strip with the buttons, status row. The layout is
// kept in m_cardLayout so that applyWarning can append a note below them later.
QWidget* FilesPanel::makeSelectionCard() {
    auto* card = new SurfaceWidget(SurfaceLevel::Card);
    m_cardLayout = new QVBoxLayout(card);
    m_cardLayout->setContentsMargins(20, 20, 20, 20);
    m_cardLayout->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_headline = new ThemedLabel(QString(), headlineFont(), TextStyle::Primary);
    m_summary = new ThemedLabel(QString(), Fonts::roundedCallout(), TextStyle::Secondary);
    m_summary->setWordWrap(true);
    texts->addWidget(m_headline);
    texts->addWidget(m_summary);
    header->addLayout(texts, 1);
    auto* more = new RoundButton("ellipsis", 30);
    more->setToolTip(QStringLiteral("More actions"));
    more->setAccessibleName(QStringLiteral("More actions"));
    // The button is the menu's parent, so the menu lives as long as the button and is reused for
    // each click.
    auto* menu = new QMenu(more);
    menu->addAction(QStringLiteral("Add Files…"), this, [this] { m_state.chooseFiles(); });
    menu->addAction(QStringLiteral("Add Folder…"), this, [this] { m_state.chooseFolder(); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Clear Selection"), this, [this] { m_state.clear(); });
    connect(more, &QAbstractButton::clicked, this,
            [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    header->addWidget(more, 0, Qt::AlignTop);
    m_cardLayout->addLayout(header);

    auto* strip = new QHBoxLayout;
    // The circles overlap by 8: placed by hand, since a layout cannot space below zero.
    m_strip = new QWidget;
    // All the circles the model can ask for are created here. applyThumbnails only repoints,
    // shows, hides and moves them, and can index them by the model's list because make caps that
    // list at the same limit.
    for (std::size_t index = 0; index < FilesPanelModel::thumbnailLimit; ++index)
        m_thumbnails.push_back(new FileThumbnail(stripSize, m_loader, m_strip));
    m_badge = new CountBadge(stripSize, m_strip);
    strip->addWidget(m_strip, 0, Qt::AlignVCenter);
    strip->addStretch(1);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    auto* add = new StyledButton(QStringLiteral("Add"), ButtonStyle::SoftPill);
    add->setSymbol("plus");
    connect(add, &QAbstractButton::clicked, this, [this] { m_state.chooseFiles(); });
    actions->addWidget(add);
    m_run = new StyledButton(QString(), ButtonStyle::Accent);
    m_run->setToolTip(QStringLiteral("Ctrl+↩"));
    connect(m_run, &QAbstractButton::clicked, this, &FilesPanel::runIfEnabled);
    actions->addWidget(m_run);
    strip->addLayout(actions);
    m_cardLayout->addLayout(strip);

    m_statusRow = new QWidget;
    auto* status = new QHBoxLayout(m_statusRow);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(8);
    m_status = new ElidedLabel(captionFont(), TextStyle::Secondary, Qt::ElideRight);
    status->addWidget(m_status, 1);
    // The click reads the outputs from the state at that moment, not from the last model. With 450
    // outputs, revealedOutputs passes on the first 300.
    m_reveal = new LinkButton(QStringLiteral("Show results in Files"), std::string("folder"), captionFont());
    connect(m_reveal, &QAbstractButton::clicked, this,
            [this] { m_state.reveal(revealedOutputs(m_state.allOutputs())); });
    status->addWidget(m_reveal);
    m_cardLayout->addWidget(m_statusRow);
    return card;
}

void FilesPanel::runIfEnabled() {
    // The shortcuts do not go through the button, so its enabled flag has to be checked here,
    // against the model last applied. A hidden panel starts nothing either.
    if (!m_model.run.enabled || !isVisible()) return;
    m_state.run();
}

void FilesPanel::refresh() { apply(FilesPanelModel::make(FilesPanelSnapshot::of(m_state))); }

void FilesPanel::apply(const FilesPanelModel& model) {
    m_dropTitle->setText(model.dropTitle);
    m_emptyZone->setVisible(model.isEmpty);
    m_selection->setVisible(!model.isEmpty);
    m_run->setText(model.run.title);
    m_run->setSymbol(model.run.symbol);
    m_run->setEnabled(model.run.enabled);
    // The title changes with the tool, and the new text may need another width, so the layout is
    // told to ask for the button's size again.
    m_run->updateGeometry();
    // For an empty selection make returns early and leaves these fields blank. The hidden card
    // keeps its old texts until the next selection overwrites them.
    if (!model.isEmpty) {
        m_headline->setText(model.headline);
        m_summary->setText(model.summary);
        applyThumbnails(model);
        m_statusRow->setVisible(!model.status.isEmpty());
        m_status->setText(model.status);
        m_reveal->setVisible(model.showsReveal);
        applyWarning(model.warning);
    }
    // This also runs for an empty model, since that is how the rows of a cleared selection are
    // removed.
    applyRows(model);
    m_model = model;
}

void FilesPanel::applyThumbnails(const FilesPanelModel& model) {
    for (std::size_t index = 0; index < m_thumbnails.size(); ++index) {
        const bool shown = index < model.thumbnails.size();
        if (shown) m_thumbnails[index]->setFile(model.thumbnails[index]);
        m_thumbnails[index]->setVisible(shown);
    }
    m_badge->setText(model.thumbnailBadge);
    m_badge->setVisible(!model.thumbnailBadge.isEmpty());
    int circles = 0;
    for (std::size_t index = 0; index < model.thumbnails.size(); ++index)
        m_thumbnails[index]->move(circles++ * (stripSize - stripOverlap), 0);
    if (!model.thumbnailBadge.isEmpty()) m_badge->move(circles++ * (stripSize - stripOverlap), 0);
    // Each circle takes 28 and the last one is not covered, so it adds the 8 back: six thumbnails
    // and a badge need 7 * 28 + 8 = 204.
    m_strip->setFixedSize(std::max(0, circles * (stripSize - stripOverlap) + stripOverlap), stripSize);
}

void FilesPanel::applyWarning(const QString& warning) {
    // A refresh comes with many signals, so the note is left alone while its text is the same and
    // it exists exactly when there is text to show.
    if (warning == m_warningText && (m_warning != nullptr) == !warning.isEmpty()) return;
    // A changed warning gets a new note. Deleting the old widget also takes it out of the card's
    // layout, and deleting null does nothing, which covers the first warning.
    delete m_warning;
    m_warning = nullptr;
    m_warningText = warning;
    if (warning.isEmpty()) return;
    m_warning = new Note(warning, "exclamationmark.triangle");
    m_cardLayout->addWidget(m_warning);
}

void FilesPanel::applyRows(const FilesPanelModel& model) {
    // Rows are kept and pointed at their new inputs; only the count changes the widget tree.
    while (m_rows.size() > model.rows.size()) {
        // Rows go from the end, so the remaining ones keep their indexes. Deleting a row also
        // takes it out of the layout: going from 5 inputs to 3 deletes the last two and repoints
        // the first three.
        delete m_rows.back();
        m_rows.pop_back();
    }
    const auto remove = [this](const std::filesystem::path& input) { m_state.remove(input); };
    while (m_rows.size() < model.rows.size()) {
        auto* row = new InputRow(m_loader, remove);
        // With two rows present the new one goes in at index 2, after them and before the overflow
        // label. The layout also gives it its parent.
        m_rowsLayout->insertWidget(static_cast<int>(m_rows.size()), row);
        m_rows.push_back(row);
    }
    // Each row gets its input again, but setInput returns early for an unchanged path, so a
    // refresh caused by another signal costs little here.
    for (std::size_t index = 0; index < m_rows.size(); ++index) m_rows[index]->setInput(model.rows[index]);
    m_overflow->setText(model.rowsOverflow);
    m_overflow->setVisible(!model.rowsOverflow.isEmpty());
}

}  // namespace quarrix
