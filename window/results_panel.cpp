/*
 * Shows the results as a column of rows inside one container, m_rows. When the state reports new
 * results, refresh() makes a new ResultsModel, deletes the container with its rows and fills
 * another, calling makeRow() for each row of the model. A click on a row's link goes straight to
 * AppState::reveal.
 */
#include "window/results_panel.h"

#include "app/app_state.h"
#include "look/fonts.h"
#include "look/theme.h"
#include "window/window_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quarrix {

namespace {

struct StatusIcon {
    std::string symbol;
    std::optional<QColor> color;  // none: the secondary style
    QString label;
};

// Failed leaves the switch for the return below it, so every path gives an icon. Without a default
// label, the compiler can warn when a new status has no case.
StatusIcon icon(ItemResult::Status status) {
    switch (status) {
    case ItemResult::Status::Done:
        return {"checkmark.circle.fill", Theme::statusGreen(), QStringLiteral("Done")};
    case ItemResult::Status::Skipped:
        return {"minus.circle.fill", std::nullopt, QStringLiteral("Skipped")};
    case ItemResult::Status::Failed:
        break;
    }
    return {"xmark.octagon.fill", QColor(0xff, 0x3b, 0x30), QStringLiteral("Failed")};
}

// A callout text that wraps to two lines at most and is cut after them.
class DetailLabel : public ThemedLabel {
public:
    explicit DetailLabel(const QString& text) : ThemedLabel(text, Fonts::roundedCallout(), TextStyle::Secondary) {
        setWordWrap(true);
        setAlignment(Qt::AlignRight | Qt::AlignTop);
        setMaximumHeight(fontMetrics().lineSpacing() * 2);
        setMaximumWidth(320);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    }

    // A word-wrapped label asks for a guessed, narrow width; a short detail that fits on one
    // line asks for that line, so it wraps only when the row really lacks the room.
    QSize sizeHint() const override {
        // The 2 extra pixels keep rounding from wrapping a text that just fits. With no margin, a
        // text 150 wide asks for 152 and stays on one line; one 500 wide is held to 320 and wraps,
        // with its height capped at two lines.
        const int line = fontMetrics().horizontalAdvance(text()) + 2 * margin() + 2;
        const int width = std::min(line, maximumWidth());
        return {width, std::min(heightForWidth(width), maximumHeight())};
    }
    // Lets a long detail shrink to 120 when the row is tight, while a short one, say 62 wide in
    // all, keeps its full width and stays on one line.
    QSize minimumSizeHint() const override {
        const int width = std::min(sizeHint().width(), 120);
        return {width, std::min(heightForWidth(width), maximumHeight())};
    }
};

}  // namespace

ResultsPanel::ResultsPanel(AppState& state, QWidget* parent)
    : Panel(QStringLiteral("Results"), std::string("checkmark.seal.fill"), nullptr, parent), m_state(state) {
    connect(&state, &AppState::resultsChanged, this, [this] { refresh(); });
    refresh();
}

void ResultsPanel::refresh() {
    m_model = ResultsModel::make(m_state.results());
    // The rows go with their parent, and the container leaves the panel's layout. On the first
    // call, from the constructor, the pointer is null and this does nothing.
    delete m_rows;
    m_rows = new QWidget;
    auto* column = new QVBoxLayout(m_rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (const ResultRow& row : m_model.rows) column->addWidget(makeRow(row));
    if (!m_model.overflow.isEmpty())
        column->addWidget(new ThemedLabel(m_model.overflow, Fonts::rounded(13), TextStyle::Secondary));
    contentLayout()->addWidget(m_rows);
}

// The row is returned without a parent; the column layout in refresh() gives it to m_rows.
QWidget* ResultsPanel::makeRow(const ResultRow& row) {
    auto* widget = new QWidget;
    auto* line = new QHBoxLayout(widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const StatusIcon status = icon(row.status);
    auto* symbol = new SymbolView(status.symbol, 14, TextStyle::Secondary);
    symbol->setColor(status.color);
    symbol->setAccessibleName(status.label);
    line->addWidget(symbol, 0, Qt::AlignTop);
    auto* source = new ElidedLabel(Fonts::rounded(13), TextStyle::Primary, Qt::ElideMiddle);
    source->setText(row.source);
    line->addWidget(source, 0, Qt::AlignTop);
    // A file that wrote nothing gets neither arrow nor link.
    if (!row.firstOutput.isEmpty()) {
        auto* arrow = new SymbolView("arrow.right", 11, TextStyle::Secondary);
        arrow->setColor(std::nullopt, 0.55);
        line->addWidget(arrow, 0, Qt::AlignTop);
        auto* output = new LinkButton(row.firstOutput, std::nullopt, Fonts::rounded(13));
        output->setToolTip(QStringLiteral("Show in Files"));
        // The handler holds its own copy of the paths, as the row it was given belongs to a model
        // that the next refresh() replaces.
        connect(output, &QAbstractButton::clicked, this, [this, outputs = row.outputs] { m_state.reveal(outputs); });
        line->addWidget(output, 0, Qt::AlignTop);
    }
    // Pushes the detail to the right edge, away from the names.
    line->addStretch(1);
    if (!row.detail.isEmpty()) line->addWidget(new DetailLabel(row.detail), 0, Qt::AlignTop);
    return widget;
}

}  // namespace quarrix
