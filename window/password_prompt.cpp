/*
 * Asks for a password in repeated modal rounds until one is accepted or the user cancels. Each
 * call creates one dialog and reuses it: set the texts, run the round, read the fields, then
 * return or go round again with a new explanation. The dialog only collects text and reports
 * confirm or cancel; judging the password is left to checkNewPassword or to the caller's `opens`.
 * The round itself is a parameter, so the loops work without a real window.
 */
#include "window/password_prompt.h"

#include "look/fonts.h"
#include "look/popup_look.h"
#include "look/pastel_background.h"
#include "look/styled_button.h"
#include "look/surface.h"
#include "look/themed_label.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace quarrix {

namespace {

constexpr int fieldWidth = 260;

// The field is created without a parent. It gets one when the layouts holding it are attached to
// the dialog, which then deletes it.
QLineEdit* maskedField(const QString& placeholder) {
    auto* field = new QLineEdit;
    field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    field->setFixedWidth(fieldWidth);
    field->setMinimumHeight(28);
    return field;
}

}  // namespace

QString PasswordTexts::unlockTitle(const QString& name) {
    return QStringLiteral("“") + name + QStringLiteral("” is password-protected");
}

// The empty check must come first, or two empty fields would count as a match and be accepted.
// "abc" with "abd" is a mismatch and asks for the confirmation to be cleared; an empty password
// leaves the confirmation as it is. Nothing is trimmed, so spaces count.
NewPasswordCheck checkNewPassword(const QString& password, const QString& confirmation) {
    if (password.isEmpty()) return {std::nullopt, PasswordTexts::empty, false};
    if (password == confirmation) return {password.toStdString(), QString(), false};
    return {std::nullopt, PasswordTexts::mismatch, true};
}

PasswordDialog::PasswordDialog(const QString& confirmText, bool withConfirmation, QWidget* parent)
    : QDialog(parent) {
    dressDialog(*this);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Quarrix"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(new LogoImage(44), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    // Title and explanation start empty, so setTexts has to be called before the dialog is shown.
    m_title = new ThemedLabel(QString(), Fonts::rounded(15, QFont::DemiBold), TextStyle::Primary);
    m_title->setWordWrap(true);
    m_explanation = new ThemedLabel(QString(), Fonts::roundedCallout(), TextStyle::Secondary);
    m_explanation->setWordWrap(true);
    m_explanation->setFixedWidth(300);
    texts->addWidget(m_title);
    texts->addWidget(m_explanation);
    m_password = maskedField(QStringLiteral("Password"));
    texts->addSpacing(4);
    texts->addWidget(m_password);
    // Without confirmation the pointer keeps its null default, which the tab order and Return key
    // code below rely on.
    if (withConfirmation) {
        m_confirmation = maskedField(QStringLiteral("Confirm password"));
        texts->addWidget(m_confirmation);
    }
    header->addLayout(texts, 1);
    column->addLayout(header);
    column->addSpacing(6);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new StyledButton(QStringLiteral("Cancel"), ButtonStyle::SoftPill);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* confirm = new StyledButton(confirmText, ButtonStyle::Accent);
    // Accepting only closes the round, whatever was typed. The loops check the text afterwards and
    // may show the same dialog again.
    connect(confirm, &QAbstractButton::clicked, this, &QDialog::accept);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    if (m_confirmation) setTabOrder(m_password, m_confirmation);
    // Return confirms from either field.
    for (QLineEdit* field : {m_password, m_confirmation})
        if (field) connect(field, &QLineEdit::returnPressed, this, &QDialog::accept);
}

void PasswordDialog::setTexts(const QString& title, const QString& explanation) {
    m_title->setText(title);
    m_explanation->setText(explanation);
}

QString PasswordDialog::explanation() const { return m_explanation->text(); }

void PasswordDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintPastelBackground(painter, QRectF(rect()), false);
}

// Focus is set before exec because exec blocks until the dialog closes. Every round therefore
// starts in the password field, also after a mismatch that cleared only the confirmation.
bool runModally(PasswordDialog& dialog) {
    dialog.passwordField()->setFocus();
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec() == QDialog::Accepted;
}

std::optional<std::string> askNewPassword(const DialogRound& round) {
    // The dialog lives on the stack across all rounds, which is how typed text survives from one
    // to the next. With no active window the parent is null and the dialog stands alone.
    PasswordDialog dialog(QStringLiteral("Protect"), true, QApplication::activeWindow());
    QString explanation = PasswordTexts::chooseExplanation;
    for (;;) {
        dialog.setTexts(PasswordTexts::chooseTitle, explanation);
        if (!round(dialog)) return std::nullopt;
        // confirmationField() is not null here because the dialog was built with confirmation.
        const NewPasswordCheck check = checkNewPassword(dialog.passwordField()->text(), dialog.confirmationField()->text());
        if (check.accepted) return check.accepted;
        if (check.clearsConfirmation) dialog.confirmationField()->clear();
        explanation = check.explanation;
    }
}

std::optional<std::string> askToUnlock(const QString& name, const std::function<bool(const std::string&)>& opens,
                                       const DialogRound& round) {
    PasswordDialog dialog(QStringLiteral("Open"), false, QApplication::activeWindow());
    QString explanation = PasswordTexts::unlockExplanation;
    for (;;) {
        dialog.setTexts(PasswordTexts::unlockTitle(name), explanation);
        if (!round(dialog)) return std::nullopt;
        const std::string password = dialog.passwordField()->text().toStdString();
        // `opens` runs once per confirmed round and must give its answer before returning. It gets
        // the text as UTF-8, and that same string is returned on success.
        if (opens(password)) return password;
        dialog.passwordField()->clear();
        explanation = PasswordTexts::wrong;
    }
}

}  // namespace quarrix
