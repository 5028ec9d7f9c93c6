// The start-up password check against the real password signatures.
#include "app/PasswordGate.h"
#include "lock/PasswordDigest.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <deque>

namespace
{

const QString kCancel = u"<cancel>"_qs;

// Answers the prompts from a script and counts what was asked.
class ScriptedPrompts : public app::PasswordPrompts
{
public:
    // Answers of the password dialog and of the first-password dialog; the
    // text kCancel stands for the user's Cancel.
    QStringList typed;
    QStringList first;
    std::deque<bool> retry; // answers of the wrong-password message
    int entered = 0, set = 0, retried = 0;

    std::optional<QString> EnterPassword(QString &) override
    {
        ++entered;
        return Next(typed);
    }
    std::optional<QString> SetFirstPassword() override
    {
        ++set;
        return Next(first);
    }
    bool RetryAfterWrongPassword() override
    {
        ++retried;
        if (retry.empty())
            return false;
        const bool answer = retry.front();
        retry.pop_front();
        return answer;
    }

private:
    static std::optional<QString> Next(QStringList &answers)
    {
        if (answers.isEmpty())
            return std::nullopt;
        const QString answer = answers.takeFirst();
        if (answer == kCancel)
            return std::nullopt;
        return answer;
    }
};

TEST(PasswordGate, FirstStartSetsTheSignature)
{
    ScriptedPrompts prompts;
    const QString made = MakePasswordSignature(u"secret"_qs);
    prompts.first = {QString(), made}; // a failed hash asks again
    QString signature;
    EXPECT_EQ(app::RunPasswordGate(signature, prompts), app::PasswordGateResult::Unlocked);
    EXPECT_EQ(signature, made);
    EXPECT_EQ(prompts.set, 2);
    EXPECT_EQ(prompts.entered, 0);
}

TEST(PasswordGate, FirstStartCancelledEndsWithoutMessage)
{
    ScriptedPrompts prompts;
    prompts.first = {kCancel};
    QString signature;
    EXPECT_EQ(app::RunPasswordGate(signature, prompts), app::PasswordGateResult::Cancelled);
    EXPECT_TRUE(signature.isEmpty());
    EXPECT_EQ(prompts.retried, 0);
}

TEST(PasswordGate, ThreeWrongPasswordsThenCancelKeepTheSignature)
{
    ScriptedPrompts prompts;
    const QString stored = MakePasswordSignature(u"right"_qs);
    prompts.typed = {u"wrong1"_qs, u"wrong2"_qs, u"wrong3"_qs};
    prompts.retry = {true, true, false};
    QString signature = stored;
    EXPECT_EQ(app::RunPasswordGate(signature, prompts), app::PasswordGateResult::Cancelled);
    EXPECT_EQ(signature, stored);
    EXPECT_EQ(prompts.entered, 3);
    EXPECT_EQ(prompts.retried, 3);
}

TEST(PasswordGate, RetryThenTheRightPasswordUnlocks)
{
    ScriptedPrompts prompts;
    const QString stored = MakePasswordSignature(u"right"_qs);
    prompts.typed = {u"Right"_qs, u"right"_qs};
    prompts.retry = {true};
    QString signature = stored;
    EXPECT_EQ(app::RunPasswordGate(signature, prompts), app::PasswordGateResult::Unlocked);
    EXPECT_EQ(signature, stored);
    EXPECT_EQ(prompts.entered, 2);
}

TEST(PasswordGate, CancelledPasswordDialogEndsWithoutMessage)
{
    ScriptedPrompts prompts;
    prompts.typed = {kCancel};
    QString signature = MakePasswordSignature(u"right"_qs);
    EXPECT_EQ(app::RunPasswordGate(signature, prompts), app::PasswordGateResult::Cancelled);
    EXPECT_EQ(prompts.retried, 0);
}

TEST(PasswordGate, LegacyDigestIsUpgradedAfterAMatch)
{
    ScriptedPrompts prompts;
    prompts.typed = {u"right"_qs};
    QString signature = PasswordDigest(u"right"_qs);
    ASSERT_TRUE(IsLegacySignature(signature));
    EXPECT_EQ(app::RunPasswordGate(signature, prompts), app::PasswordGateResult::Unlocked);
    EXPECT_FALSE(IsLegacySignature(signature));
    EXPECT_TRUE(CheckPassword(signature, u"right"_qs).accepted);
}

TEST(PasswordGate, UpperCaseLegacyDigestNeverMatches)
{
    ScriptedPrompts prompts;
    prompts.typed = {u"right"_qs};
    const QString upper = PasswordDigest(u"right"_qs).toUpper();
    QString signature = upper;
    EXPECT_EQ(app::RunPasswordGate(signature, prompts), app::PasswordGateResult::Cancelled);
    EXPECT_EQ(signature, upper);
    EXPECT_EQ(prompts.retried, 1);
}

} // namespace
