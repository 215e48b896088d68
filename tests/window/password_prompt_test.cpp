/*
 * Runs the password prompts without a user by answering each round of the dialog from a script.
 * script() turns a queue of Typing rounds into the callback that askNewPassword and askToUnlock
 * call each time they show the dialog, and notes in Seen what it held on opening. The tests then
 * compare the returned password with those notes. A script needs at least as many rounds as the
 * prompt asks for, because taking one from an empty queue is undefined.
 */
#include "window/password_prompt.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <deque>

namespace quarrix {
namespace {

// One scripted round: what the user types (nothing: leave the fields as they are) and whether
// they confirm; each round records what the dialog showed when it opened.
struct Typing {
    // An empty string is not the same as nothing here: it clears the field.
    std::optional<QString> password;
    std::optional<QString> confirmation;
    bool confirms = true;
};

// Taken before the round's typing, so it shows what the prompt itself kept or cleared. The
// confirmation is also empty when the dialog has no such field.
struct Seen {
    QString explanation;
    QString password;
    QString confirmation;
};

// The callback owns its copy of the rounds and removes one per call, hence mutable. It holds seen
// by reference, so the vector must outlive the prompt.
DialogRound script(std::deque<Typing> rounds, std::vector<Seen>& seen) {
    return [rounds, &seen](PasswordDialog& dialog) mutable {
        seen.push_back({dialog.explanation(), dialog.passwordField()->text(),
                        dialog.confirmationField() ? dialog.confirmationField()->text() : QString()});
        const Typing typing = rounds.front();
        rounds.pop_front();
        if (typing.password) dialog.passwordField()->setText(*typing.password);
        // Only rounds for a dialog with a confirmation field may set this, as the pointer isn't
        // checked here.
        if (typing.confirmation) dialog.confirmationField()->setText(*typing.confirmation);
        return typing.confirms;
    };
}

TEST(PasswordPrompt, NewPasswordIsAskedAgainUntilNotEmptyAndConfirmed) {
    std::vector<Seen> seen;
    const auto password = askNewPassword(script(
        {
            {QString(), QStringLiteral("typed")},                     // empty password
            {QStringLiteral(" secret "), QStringLiteral("other")},   // keeps the confirmation, then mismatch
            {std::nullopt, QStringLiteral(" secret ")},               // confirmation cleared, typed again
        },
        seen));
    EXPECT_EQ(password, " secret ");  // spaces are kept
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].explanation, PasswordTexts::chooseExplanation);
    EXPECT_EQ(seen[1].explanation, PasswordTexts::empty);
    EXPECT_EQ(seen[1].confirmation, QStringLiteral("typed"));
    EXPECT_EQ(seen[2].explanation, PasswordTexts::mismatch);
    EXPECT_EQ(seen[2].password, QStringLiteral(" secret "));
    EXPECT_TRUE(seen[2].confirmation.isEmpty());
}

TEST(PasswordPrompt, CancelReturnsNothingAndTheNextCallStartsAfresh) {
    std::vector<Seen> seen;
    // The first round leaves differing texts in the fields and the second cancels, so there is
    // something that could wrongly carry over into the next call.
    EXPECT_FALSE(askNewPassword(script({{QStringLiteral("a"), QStringLiteral("b")}, {std::nullopt, std::nullopt, false}}, seen)));
    // Makes seen[0] below the opening of the second call.
    seen.clear();
    EXPECT_FALSE(askNewPassword(script({{std::nullopt, std::nullopt, false}}, seen)));
    EXPECT_EQ(seen[0].explanation, PasswordTexts::chooseExplanation);
    EXPECT_TRUE(seen[0].password.isEmpty());
}

TEST(PasswordPrompt, UnlockAsksAgainAfterAWrongPasswordAndTriesEmptyOnes) {
    std::vector<std::string> tried;
    std::vector<Seen> seen;
    const auto password = askToUnlock(
        QStringLiteral("report.pdf"),
        [&](const std::string& candidate) {
            // Records each candidate, the empty one included: unlike askNewPassword, unlocking
            // passes an empty entry to the check.
            tried.push_back(candidate);
            return candidate == "Right";
        },
        script({{QString()}, {QStringLiteral("right")}, {QStringLiteral("Right")}}, seen));
    EXPECT_EQ(password, "Right");
    EXPECT_EQ(tried, (std::vector<std::string>{"", "right", "Right"}));
    EXPECT_EQ(seen[0].explanation, PasswordTexts::unlockExplanation);
    EXPECT_EQ(seen[2].explanation, PasswordTexts::wrong);
    EXPECT_TRUE(seen[2].password.isEmpty());
    EXPECT_EQ(PasswordTexts::unlockTitle(QStringLiteral("report.pdf")), QStringLiteral("“report.pdf” is password-protected"));
}

}  // namespace
}  // namespace quarrix
