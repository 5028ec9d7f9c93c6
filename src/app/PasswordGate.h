#pragma once

#include <QString>

#include <optional>

namespace app
{

// What the password entry dialog answered.
enum class PasswordAnswer {
    Cancelled, // the user gave up
    Accepted,  // the typed password matches the signature
    Refused,   // a password was typed and does not match
};

// What the start-up password check asks of the user: the windows behind it
// are the password dialogs and a Retry/Cancel message.
class PasswordPrompts
{
public:
    virtual ~PasswordPrompts() = default;
    // Asks for the password of `signature` and checks it. The dialog may
    // change `signature` before it returns: a new password, or the upgraded
    // form of an old one after a match.
    virtual PasswordAnswer EnterPassword(QString &signature) = 0;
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
// and Cancel; there is no limit on attempts); without one, ask for a first
// password. `signature` changes only when a first password is set or the
// entry dialog changes it.
PasswordGateResult RunPasswordGate(QString &signature, PasswordPrompts &prompts);

} // namespace app
