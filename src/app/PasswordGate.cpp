/*
 * Loops between the prompts until one of them unlocks or cancels. The signature is tested afresh
 * on each round, since the entry dialog may have changed it.
 */
#include "app/PasswordGate.h"

namespace app
{

PasswordGateResult RunPasswordGate(QString &signature, PasswordPrompts &prompts)
{
    for (;;) {
        if (signature.isEmpty()) {
            const std::optional<QString> first = prompts.SetFirstPassword();
            if (!first)
                return PasswordGateResult::Cancelled;
            // The signature is still empty, so the next round asks for a first password again.
            if (first->isEmpty())
                continue;
            signature = *first;
            return PasswordGateResult::Unlocked;
        }
        switch (prompts.EnterPassword(signature)) {
        case PasswordAnswer::Cancelled:
            return PasswordGateResult::Cancelled;
        case PasswordAnswer::Accepted:
            return PasswordGateResult::Unlocked;
        case PasswordAnswer::Refused:
            if (!prompts.RetryAfterWrongPassword())
                return PasswordGateResult::Cancelled;
            // Leaves just the switch; the loop then asks again.
            break;
        }
    }
}

} // namespace app
