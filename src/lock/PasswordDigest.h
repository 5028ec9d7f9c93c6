#pragma once

#include <QString>

// The player password is kept only as a signature in the "Signature" setting;
// an empty signature means that no password has been set.
//
// Signatures come in two forms:
// - current: a libsodium crypto_pwhash_str string (Argon2id, salted, with its
//   cost parameters), made over the password's UTF-8 form;
// - legacy: 32 lowercase hexadecimal digits of MD5 over the password in the
//   locale's 8-bit encoding followed by its terminating zero byte. Such
//   signatures are only ever checked, never made anew, and are replaced by a
//   current one after the first successful check.

// The legacy digest of `password`.
QString PasswordDigest(const QString &password);

// A new current-form signature for `password`; empty when hashing fails
// (libsodium unusable or out of memory), which callers must treat as a failure
// to set the password.
QString MakePasswordSignature(const QString &password);

// Whether `signature` has the legacy form (32 lowercase hexadecimal digits).
bool IsLegacySignature(const QString &signature);

// The outcome of checking a typed password against a stored signature.
struct PasswordCheck {
    bool accepted = false;
    // Non-empty when the caller should store this in place of the old
    // signature: after a legacy signature matched, or a current one made with
    // weaker cost parameters than today's.
    QString upgradedSignature;
};

// Checks `typed` against `stored`, in either form. Legacy digests are compared
// in constant time and case-sensitively (a digest written in upper case never
// matches). An empty or malformed signature accepts nothing.
PasswordCheck CheckPassword(const QString &stored, const QString &typed);
