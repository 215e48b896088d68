/*
 * Offers to restart the file manager so that it loads Quarrix's menu entry. The card only shows
 * the invitation and passes a click on as a signal. The question itself is built apart from being
 * asked, so it can be shown without acting on an answer; finishFileManagerMenu asks it, restarts
 * on consent and then refreshes the probe.
 */
#include "window/file_manager_menu.h"

#include "app/extension_probe.h"
#include "look/alert.h"
#include "look/fonts.h"
#include "look/icon_chip.h"
#include "look/styled_button.h"
#include "look/theme.h"
#include "look/themed_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QVBoxLayout>

namespace quarrix {

namespace {

QColor orange() { return QColor::fromRgbF(0.98f, 0.55f, 0.2f); }

}  // namespace

// The caller owns the alert. The first button has to stay the consent, because the answer is
// judged by its index.
std::unique_ptr<Alert> fileManagerMenuQuestion(bool menuIsOn, QWidget* parent) {
    const QString message = menuIsOn ? QStringLiteral("The file manager’s menu is on") : ExtensionProbe::invitationTitle();
    const QString details = menuIsOn ? QStringLiteral("Right-click files in Files and choose Quarrix. If the menu "
                                                      "doesn’t show, restart Files: run “nautilus -q”, then open Files again.")
                                     : ExtensionProbe::invitationText();
    return std::make_unique<Alert>(message, details, QStringList{QStringLiteral("Restart Files"), QStringLiteral("Cancel")},
                                   parent);
}

void finishFileManagerMenu(QWidget* parent, ExtensionProbe& probe) {
    // Any answer other than the first button leaves both the file manager and the probe untouched.
    if (fileManagerMenuQuestion(probe.isEnabled(), parent)->ask() != 0) return;
    // A fixed command with no word from outside.
    QProcess::startDetached(QStringLiteral("nautilus"), {QStringLiteral("-q")});
    // The command above is started without waiting for it to end, so this runs straight after the
    // launch.
    probe.refresh();
}

FileManagerMenuCard::FileManagerMenuCard(QWidget* parent)
    : SurfaceWidget(SurfaceLevel::Card, Theme::cardRadius, Border::Solid, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    row->addWidget(new IconChip("contextualmenu.and.cursorarrow", orange(), 36), 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(new ThemedLabel(ExtensionProbe::invitationTitle(), Fonts::rounded(14.5, QFont::DemiBold), TextStyle::Primary));
    auto* text = new ThemedLabel(ExtensionProbe::invitationText(), Fonts::roundedCallout(), TextStyle::Secondary);
    text->setWordWrap(true);
    words->addWidget(text);
    row->addLayout(words, 1);
    row->addSpacing(12);
    auto* button = new StyledButton(QStringLiteral("Turn On…"), ButtonStyle::InkPill);
    button->setToolTip(QStringLiteral("Restarts Files so it loads the menu"));
    // Connects signal to signal: the card restarts nothing itself, and whoever listens decides
    // what follows.
    connect(button, &QAbstractButton::clicked, this, &FileManagerMenuCard::turnOnRequested);
    row->addWidget(button, 0, Qt::AlignVCenter);
}

void FileManagerMenuCard::paintEvent(QPaintEvent* event) {
    // Over the card surface, a soft orange-to-pink wash from the top-leading corner.
    SurfaceWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    QLinearGradient wash(box.topLeft(), box.bottomRight());
    wash.setColorAt(0, withAlpha(orange(), 0.12));
    wash.setColorAt(0.5, withAlpha(Theme::pink(), 0.05));
    wash.setColorAt(1, Qt::transparent);
    // The path has the same corner radius as the card's surface, so the wash doesn't spill over
    // the rounded corners.
    QPainterPath shape;
    shape.addRoundedRect(box, Theme::cardRadius, Theme::cardRadius);
    painter.fillPath(shape, wash);
}

}  // namespace quarrix
