#pragma once

#include <QString>

#include <optional>

namespace app
{

// What the start-up password check asks of the user: the windows behind it
// are the password dialogs and a Retry/Cancel message.
class PasswordPrompts
{
public:
    virtual ~PasswordPrompts() = default;
    // Asks for the password of `signature`. The typed password, or nullopt
    // when the user cancelled. The dialog may change the stored password
    // (through `signature`) before it returns.
    virtual std::optional<QString> EnterPassword(QString &signature) = 0;
    // Asks for a first password. Its new signature, or nullopt when the user
    // cancelled. An empty signature (the password could not be hashed) asks
    // again.
    virtual std::optional<QString> SetFirstPassword() = 0;
    // Tells the user the password was wrong. True to try again.
    virtual bool RetryAfterWrongPassword() = 0;
};

enum class PasswordGateResult {
    Unlocked,  // the password matched, or a first password was set
    Cancelled, // the user gave up: the program ends
};

// The password check of the start-up: with a signature stored, ask for the
// password until it matches or the user cancels (a wrong one offers Retry
// and Cancel); without one, ask for a first password. `signature` changes
// only when a first password is set, the dialog changed it, or a match asks
// for an upgraded signature (a legacy digest or weaker hashing).
PasswordGateResult RunPasswordGate(QString &signature, PasswordPrompts &prompts);

} // namespace app
