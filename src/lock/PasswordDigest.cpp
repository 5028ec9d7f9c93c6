/*
 * Creates and checks stored password signatures in two forms: a 32-digit MD5 digest and a
 * libsodium password hash. CheckPassword tells them apart by length alone, and after a match it
 * may supply a new signature for the caller to store in place of the old one. Password bytes are
 * held in arrays that WipeOnExit clears on every way out.
 */
#include "lock/PasswordDigest.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <sodium.h>

namespace
{

// libsodium must be initialised once before use; later calls are cheap.
bool SodiumReady()
{
    // Zero means initialised now and one means already done, so only a negative value is a
    // failure. The static runs the call once, and a failure is remembered too.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Wipes a byte array that held a password before it is released.
struct WipeOnExit {
    // Holds a reference, so it must be declared after the array it wipes: it is then destroyed
    // first, while the bytes still exist.
    QByteArray &bytes;
    ~WipeOnExit()
    {
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

constexpr qsizetype kLegacyDigits = 32;

} // namespace

QString PasswordDigest(const QString &password)
{
    // The digest depends on the system's local encoding, whereas the libsodium signature is made
    // from UTF-8.
    QByteArray bytes = password.toLocal8Bit();
    WipeOnExit wipe{bytes};
    QCryptographicHash md5(QCryptographicHash::Md5);
    md5.addData(bytes);
    md5.addData(QByteArrayView("\0", 1)); // the terminator is part of the digest
    return QString::fromLatin1(md5.result().toHex());
}

QString MakePasswordSignature(const QString &password)
{
    if (!SodiumReady())
        return {};
    QByteArray bytes = password.toUtf8();
    WipeOnExit wipe{bytes};
    char signature[crypto_pwhash_STRBYTES];
    // The salt and cost settings are stored within the zero-terminated text, so the check needs
    // nothing else. Failure, for example when memory runs short, gives an empty signature.
    if (crypto_pwhash_str(signature, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(signature);
}

bool IsLegacySignature(const QString &signature)
{
    if (signature.size() != kLegacyDigits)
        return false;
    for (QChar c : signature) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool lowerHex = c >= QLatin1Char('a') && c <= QLatin1Char('f');
        if (!digit && !lowerHex)
            return false;
    }
    return true;
}

PasswordCheck CheckPassword(const QString &stored, const QString &typed)
{
    PasswordCheck result;
    if (stored.isEmpty() || !SodiumReady())
        return result;

    if (stored.size() == kLegacyDigits) {
        // Compared as stored, so a digest in upper case fails like any other
        // mismatch; the comparison takes the same time wherever they differ.
        const QByteArray expected = stored.toLatin1();
        const QByteArray actual = PasswordDigest(typed).toLatin1();
        if (sodium_memcmp(expected.constData(), actual.constData(), kLegacyDigits) != 0)
            return result;
        result.accepted = true;
        // This may be empty if hashing fails although the password was accepted, so callers must
        // test it before storing it.
        result.upgradedSignature = MakePasswordSignature(typed);
        return result;
    }

    const QByteArray signature = stored.toLatin1();
    // The text must fit libsodium's fixed size with its terminator, and the round trip refuses
    // characters that Latin-1 cannot hold.
    if (stored.size() >= crypto_pwhash_STRBYTES || QString::fromLatin1(signature) != stored)
        return result;
    QByteArray bytes = typed.toUtf8();
    WipeOnExit wipe{bytes};
    if (crypto_pwhash_str_verify(signature.constData(), bytes.constData(),
                                 static_cast<unsigned long long>(bytes.size())) != 0)
        return result;
    result.accepted = true;
    // Non-zero when the signature was made with other cost settings than today's; only then is a
    // new one made.
    if (crypto_pwhash_str_needs_rehash(signature.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                       crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        result.upgradedSignature = MakePasswordSignature(typed);
    return result;
}
