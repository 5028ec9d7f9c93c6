#include "app/PasswordGate.h"

#include "lock/PasswordDigest.h"

namespace app
{

PasswordGateResult RunPasswordGate(QString &signature, PasswordPrompts &prompts)
{
    for (;;) {
        if (signature.isEmpty()) {
            const std::optional<QString> first = prompts.SetFirstPassword();
            if (!first)
                return PasswordGateResult::Cancelled;
            if (first->isEmpty())
                continue;
            signature = *first;
            return PasswordGateResult::Unlocked;
        }
        const std::optional<QString> typed = prompts.EnterPassword(signature);
        if (!typed)
            return PasswordGateResult::Cancelled;
        const PasswordCheck check = CheckPassword(signature, *typed);
        if (check.accepted) {
            if (!check.upgradedSignature.isEmpty())
                signature = check.upgradedSignature;
            return PasswordGateResult::Unlocked;
        }
        if (!prompts.RetryAfterWrongPassword())
            return PasswordGateResult::Cancelled;
    }
}

} // namespace app
