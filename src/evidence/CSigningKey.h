#pragma once

#include <QByteArray>
#include <QString>

namespace evidence
{

// The user's Ed25519 key that signs what the program hands over. The secret
// key lives in a file only its owner may read (mode 0600, in a folder of
// mode 0700); it is made on first use and never replaced.
class CSigningKey
{
public:
    CSigningKey() = default;
    ~CSigningKey();
    CSigningKey(const CSigningKey &) = delete;
    CSigningKey &operator=(const CSigningKey &) = delete;

    // The key file in the user's data folder.
    static QString DefaultPath();

    // Reads the key at `path`, or makes one there when nothing is. A file
    // that others may read, a link or anything but a 64-byte key is refused.
    [[nodiscard]] bool LoadOrCreate(const QString &path, QString &error);

    // The 64-byte detached signature of `message`; empty before a key is loaded.
    QByteArray Sign(const QByteArray &message) const;
    // The 32 bytes of the public key.
    const QByteArray &PublicKey() const { return m_public; }

    // The public key as a PEM "PUBLIC KEY" (SubjectPublicKeyInfo), which
    // `openssl pkeyutl -verify -pubin -inkey signer.pub -rawin` reads.
    static QByteArray PublicKeyPem(const QByteArray &publicKey);
    // The 32-byte key out of such a PEM text; empty when it holds none.
    static QByteArray PublicKeyFromPem(const QByteArray &pem);
    // A key's fingerprint: the SHA-256 of its 32 bytes in lower-case hex.
    static QString Fingerprint(const QByteArray &publicKey);
    // Whether `signature` is the key's signature of `message`.
    static bool Verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

private:
    bool Load(const QString &path, QString &error);
    bool Create(const QString &path, QString &error);

    QByteArray m_secret; // libsodium's 64-byte secret key (seed and public key), wiped when done
    QByteArray m_public;
};

} // namespace evidence
