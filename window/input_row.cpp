/*
 * Lays out one input's thumbnail, name, folder pill and remove button, and refills them when
 * setInput brings another path. The row does not change the selection itself: a click passes its
 * path to the callback from the constructor, and the owner decides what follows. Hovering
 * highlights the button and paints a rounded background.
 */
#include "window/input_row.h"

#include "engine/file_collector.h"
#include "look/components.h"
#include "look/fonts.h"
#include "look/theme.h"
#include "window/file_thumbnail.h"
#include "window/window_widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace quarrix {

InputRow::InputRow(ThumbnailLoader* loader, std::function<void(const std::filesystem::path&)> remove, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(12);
    m_thumbnail = new FileThumbnail(30, loader);
    row->addWidget(m_thumbnail, 0, Qt::AlignVCenter);
    m_name = new ElidedLabel(Fonts::rounded(13), TextStyle::Primary, Qt::ElideMiddle);
    row->addWidget(m_name, 1, Qt::AlignVCenter);
    m_folder = new Pill(QStringLiteral("Folder"));
    row->addWidget(m_folder, 0, Qt::AlignVCenter);
    row->addStretch(0);
    m_remove = new SymbolButton("xmark.circle.fill", 15, TextStyle::Secondary);
    m_remove->setRestingOpacity(0.7);
    m_remove->setToolTip(QStringLiteral("Remove from selection"));
    row->addWidget(m_remove, 0, Qt::AlignVCenter);
    connect(m_remove, &QAbstractButton::clicked, this, [this, remove = std::move(remove)] {
        // A copy: removing the input may repoint or delete this row.
        const auto input = m_input;
        remove(input);
    });
}

void InputRow::setInput(const std::filesystem::path& input) {
    // The panel calls this on every refresh, so an unchanged path skips the folder check and the
    // thumbnail. A new row starts with an empty path.
    if (input == m_input) return;
    m_input = input;
    // A path ending in a separator, such as "/", has no file name, so the whole path is shown
    // instead of a blank label.
    const QString name = QString::fromStdString(input.filename().empty() ? input.string() : input.filename().string());
    m_name->setText(name);
    m_thumbnail->setFile(input);
    m_folder->setVisible(FileCollector::isDirectory(input));
    m_remove->setAccessibleName(QStringLiteral("Remove %1").arg(name));
}

void InputRow::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    m_remove->setHighlighted(true);
    update();
    QWidget::enterEvent(event);
}

void InputRow::leaveEvent(QEvent* event) {
    m_hovering = false;
    m_remove->setHighlighted(false);
    update();
    QWidget::leaveEvent(event);
}

void InputRow::paintEvent(QPaintEvent*) {
    // Without the pointer over it the row paints nothing and the column shows through.
    if (!m_hovering) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Theme::smallRadius, Theme::smallRadius);
    painter.fillPath(shape, withAlpha(Theme::card(), 0.7));
}

}  // namespace quarrix
