/*
 * Builds a modal question box and reports which of its buttons was pressed. The constructor lays
 * out the texts and buttons once, and a button's click stores its index and closes the dialog.
 * ask() clears that index, runs the dialog's own event loop and returns what the click left
 * behind. Return is turned into a click as well, so keyboard and mouse take the same path.
 */
#include "look/alert.h"

#include "look/fonts.h"
#include "look/popup_look.h"
#include "look/pastel_background.h"
#include "look/styled_button.h"
#include "look/themed_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quarrix {

Alert::Alert(const QString& message, const QString& details, const QStringList& buttons, QWidget* parent)
    : QDialog(parent) {
    dressDialog(*this);
    setWindowTitle(QStringLiteral("Quarrix"));
    // With a parent only that window and its ancestors are blocked; without one there is no window
    // to attach to, so the whole application waits.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new LogoImage(44), 0, Qt::AlignTop);
    auto* texts = m_texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_message = new ThemedLabel(message, Fonts::rounded(15, QFont::DemiBold), TextStyle::Primary);
    m_message->setWordWrap(true);
    m_details = new ThemedLabel(details, Fonts::roundedCallout(), TextStyle::Secondary);
    m_details->setWordWrap(true);
    // A hidden label takes no room in the layout, so an alert without details leaves no gap.
    m_details->setVisible(!details.isEmpty());
    for (ThemedLabel* label : {m_message, m_details}) label->setFixedWidth(320);
    texts->addWidget(m_message);
    texts->addWidget(m_details);
    header->addLayout(texts, 1);
    column->addLayout(header);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    // The default on the right, the others before it in reverse, as the desktop's dialogs order them.
    for (int index = 0; index < buttons.size(); ++index) {
        auto* button = new StyledButton(buttons[index], index == 0 ? ButtonStyle::Accent : ButtonStyle::SoftPill);
        button->setFocusPolicy(Qt::StrongFocus);
        connect(button, &QAbstractButton::clicked, this, [this, index] {
            // Stored before accept(), whose signals may lead a listener to read chosen().
            m_chosen = index;
            accept();
        });
        m_buttons.push_back(button);
    }
    // Only the row is reversed: three buttons appear as 2, 1, 0, while m_buttons keeps the
    // caller's order.
    for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it) row->addWidget(*it);
    column->addLayout(row);
    if (!m_buttons.empty()) m_buttons.front()->setFocus();
}

QString Alert::message() const { return m_message->text(); }

QString Alert::details() const { return m_details->text(); }

void Alert::addAccessory(QWidget* widget) {
    m_texts->addSpacing(4);
    m_texts->addWidget(widget);
}

int Alert::ask() {
    // Escape closes without touching the index, so an earlier answer must be cleared here.
    m_chosen = -1;
    raise();
    activateWindow();
    exec();
    return m_chosen;
}

void Alert::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPastelBackground(painter, QRectF(rect()), false);
}

void Alert::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !m_buttons.empty()) {
        // Return presses the button with the focus, or the default one.
        QWidget* focused = focusWidget();
        for (QAbstractButton* button : m_buttons) {
            if (button == focused) {
                button->click();
                return;
            }
        }
        // Reached when the focus is elsewhere, for example in an accessory.
        m_buttons.front()->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace quarrix
