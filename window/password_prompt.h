// The two password dialogs: choosing a new password for a protected PDF (asked again until the
// password is not empty and matches its confirmation) and opening a locked PDF (asked again until
// the password works). Neither keeps what was typed: it only goes back to the caller. Each call
// starts with empty fields and the first explanation; within a call the fields keep their text
// from round to round, except what the rules below clear.
#pragma once

#include "app/app_services.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;

namespace quarrix {

class StyledButton;
class ThemedLabel;

namespace PasswordTexts {
inline const QString chooseTitle = QStringLiteral("Choose a password for the PDF");
inline const QString chooseExplanation =
    QStringLiteral("Anyone opening the PDF will need this password. It can’t be recovered if you forget it.");
inline const QString empty = QStringLiteral("The password can’t be empty.");
inline const QString mismatch = QStringLiteral("The passwords didn’t match. Please try again.");
inline const QString unlockExplanation =
    QStringLiteral("Enter its password to open it. The password is only used to open the file and isn’t stored.");
inline const QString wrong =
    QStringLiteral("That password didn’t work. Check it and try again (passwords are case-sensitive).");
QString unlockTitle(const QString& name);  // “name” is password-protected
}  // namespace PasswordTexts

// What one press of "Protect" leads to.
struct NewPasswordCheck {
    std::optional<std::string> accepted;  // the password, exactly as typed
    QString explanation;                  // for the next round when not accepted
    bool clearsConfirmation = false;
};
NewPasswordCheck checkNewPassword(const QString& password, const QString& confirmation);

// One modal round of a prompt: the title, the explanation, one or two masked fields, and the
// confirming and cancelling buttons, in the look of the program.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    PasswordDialog(const QString& confirmText, bool withConfirmation, QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& explanation);
    QLineEdit* passwordField() const { return m_password; }
    QLineEdit* confirmationField() const { return m_confirmation; }  // null without confirmation
    QString explanation() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThemedLabel* m_title;
    ThemedLabel* m_explanation;
    QLineEdit* m_password;
    QLineEdit* m_confirmation = nullptr;
};

// Runs a round; true when the user confirmed. Tests hand in their own.
using DialogRound = std::function<bool(PasswordDialog& dialog)>;
bool runModally(PasswordDialog& dialog);

// A new password, or nothing when the user cancels.
std::optional<std::string> askNewPassword(const DialogRound& round = runModally);
// The password that opened the file (`opens` says whether one does), or nothing when the user
// cancels. There is no limit on attempts; an empty password is tried like any other.
std::optional<std::string> askToUnlock(const QString& name, const std::function<bool(const std::string&)>& opens,
                                       const DialogRound& round = runModally);

// The state's password service over these dialogs.
class PasswordDialogs : public PasswordPrompt {
public:
    std::optional<std::string> ask() override { return askNewPassword(); }
};

}  // namespace quarrix
