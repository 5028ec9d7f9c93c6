// The start-up password check: which dialog comes when, and when it ends.
#include "app/PasswordGate.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <deque>

namespace
{

using app::PasswordAnswer;
using app::PasswordGateResult;

// Stands for Cancel in the list of first-password answers. An empty string can't do that, because
// there it means a dialog that was confirmed but gave no signature.
const QString kCancel = u"<cancel>"_qs;

// Answers the prompts from a script and counts what was asked.
class ScriptedPrompts : public app::PasswordPrompts
{
public:
    std::deque<PasswordAnswer> entries; // answers of the password dialog
    QStringList first;                  // of the first-password dialog; kCancel cancels
    std::deque<bool> retry;             // of the wrong-password message
    QString changeTo;                   // the entry dialog changes the password to this
    int entered = 0, set = 0, retried = 0;

    // The change to the signature is made before the scripted answer is taken, so it reaches the
    // gate with any answer. Once the script is used up the dialog counts as cancelled, so a gate
    // that asks more often than planned still ends.
    PasswordAnswer EnterPassword(QString &signature) override
    {
        ++entered;
        if (!changeTo.isEmpty())
            signature = changeTo;
        return Take(entries, PasswordAnswer::Cancelled);
    }
    // Gives the gate three kinds of answer: nullopt for Cancel or a used-up script, an empty
    // string for a hash that failed, and otherwise the new signature.
    std::optional<QString> SetFirstPassword() override
    {
        ++set;
        if (first.isEmpty())
            return std::nullopt;
        const QString answer = first.takeFirst();
        if (answer == kCancel)
            return std::nullopt;
        return answer;
    }
    bool RetryAfterWrongPassword() override
    {
        ++retried;
        return Take(retry, false);
    }

private:
    // The emptiness check comes first because front() on an empty deque is undefined. The answer
    // is copied before pop_front(), which destroys the element that front() refers to.
    template <class T> static T Take(std::deque<T> &answers, T otherwise)
    {
        if (answers.empty())
            return otherwise;
        const T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

TEST(PasswordGate, FirstStartSetsTheSignature)
{
    ScriptedPrompts prompts;
    prompts.first = {QString(), u"$argon2id$new"_qs}; // a failed hash asks again
    QString signature;
    EXPECT_EQ(app::RunPasswordGate(signature, prompts), PasswordGateResult::Unlocked);
    EXPECT_EQ(signature, u"$argon2id$new"_qs);
    EXPECT_EQ(prompts.set, 2);
    // A password that was just set isn't asked for again in the same start.
    EXPECT_EQ(prompts.entered, 0);
}

TEST(PasswordGate, FirstStartCancelledEndsWithoutMessage)
{
    ScriptedPrompts prompts;
    prompts.first = {kCancel};
    QString signature;
    EXPECT_EQ(app::RunPasswordGate(signature, prompts), PasswordGateResult::Cancelled);
    EXPECT_TRUE(signature.isEmpty());
    EXPECT_EQ(prompts.retried, 0);
}

TEST(PasswordGate, ThreeWrongPasswordsThenCancelKeepTheSignature)
{
    ScriptedPrompts prompts;
    prompts.entries = {PasswordAnswer::Refused, PasswordAnswer::Refused, PasswordAnswer::Refused};
    // The third answer declines another try, and that ends the gate. A fourth round would still be
    // noticed, because the dialog counts its calls even when its script is empty.
    prompts.retry = {true, true, false};
    QString signature = u"stored"_qs;
    EXPECT_EQ(app::RunPasswordGate(signature, prompts), PasswordGateResult::Cancelled);
    EXPECT_EQ(signature, u"stored"_qs);
    EXPECT_EQ(prompts.entered, 3);
    EXPECT_EQ(prompts.retried, 3);
    EXPECT_EQ(prompts.set, 0);
}

TEST(PasswordGate, RetryThenTheRightPasswordUnlocks)
{
    ScriptedPrompts prompts;
    prompts.entries = {PasswordAnswer::Refused, PasswordAnswer::Accepted};
    prompts.retry = {true};
    QString signature = u"stored"_qs;
    EXPECT_EQ(app::RunPasswordGate(signature, prompts), PasswordGateResult::Unlocked);
    EXPECT_EQ(prompts.entered, 2);
    EXPECT_EQ(prompts.retried, 1);
}

TEST(PasswordGate, CancelledPasswordDialogEndsWithoutMessage)
{
    ScriptedPrompts prompts;
    prompts.entries = {PasswordAnswer::Cancelled};
    QString signature = u"stored"_qs;
    EXPECT_EQ(app::RunPasswordGate(signature, prompts), PasswordGateResult::Cancelled);
    // Cancelling the dialog is not a wrong password, so the message with the retry question must
    // not appear.
    EXPECT_EQ(prompts.retried, 0);
}

TEST(PasswordGate, ASignatureTheDialogChangedIsKept)
{
    ScriptedPrompts prompts;
    prompts.entries = {PasswordAnswer::Accepted};
    // The gate passes its signature by reference, so what the dialog writes there has to come back
    // to the caller along with Unlocked.
    prompts.changeTo = u"changed"_qs;
    QString signature = u"stored"_qs;
    EXPECT_EQ(app::RunPasswordGate(signature, prompts), PasswordGateResult::Unlocked);
    EXPECT_EQ(signature, u"changed"_qs);
}

} // namespace
