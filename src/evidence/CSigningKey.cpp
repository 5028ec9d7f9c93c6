/*
 * Keeps an Ed25519 key pair in a file, signs with it, and converts and checks public keys and
 * signatures. LoadOrCreate starts libsodium and then either reads the file or makes a new pair;
 * both ways fill m_secret and m_public only on success, and Sign returns nothing until then. The
 * static functions need no loaded key, so a verifier can use them with a key taken from a PEM
 * text.
 */
#include "evidence/CSigningKey.h"

#include "platform/CSafeOutputFile.h"
#include "platform/UserFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace evidence
{

namespace
{

// The DER of an Ed25519 SubjectPublicKeyInfo up to the key's 32 bytes
// (RFC 8410): SEQUENCE { SEQUENCE { OID 1.3.101.112 } BIT STRING }.
const QByteArray kSpkiPrefix = QByteArray::fromHex("302a300506032b6570032100");

bool SodiumReady()
{
    // sodium_init gives 0 the first time, 1 when it has already run and a negative value on
    // failure. The static makes the call happen once, and a failure is remembered as well.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Reads at most `limit` bytes of an open file; false on a read error.
bool ReadBounded(int fd, qsizetype limit, QByteArray &bytes)
{
    // One byte more than the limit, so that a longer file shows: with a limit of 64, a file of 100
    // bytes yields 65 and fails the caller's size test.
    bytes.resize(limit + 1);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += n;
    }
    bytes.resize(done);
    return true;
}

} // namespace

CSigningKey::~CSigningKey()
{
    // Freeing memory does not clear it; sodium_memzero is a wipe the compiler does not optimise
    // away.
    if (!m_secret.isEmpty())
        sodium_memzero(m_secret.data(), size_t(m_secret.size()));
}

QString CSigningKey::DefaultPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("dashplay/signing-key.ed25519"));
}

bool CSigningKey::LoadOrCreate(const QString &path, QString &error)
{
    if (!SodiumReady()) {
        error = QStringLiteral("the signing library cannot start");
        return false;
    }
    struct stat info {
    };
    // lstat counts a dangling link as present, so it goes to Load and is refused rather than
    // replaced by a key. Errors other than ENOENT go to Load too, which reports them. If Create
    // fails because another process made the key first, the file now exists and is read instead.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT)
        return Create(path, error) || (QFileInfo::exists(path) && Load(path, error));
    return Load(path, error);
}

bool CSigningKey::Load(const QString &path, QString &error)
{
    error.clear();
    const platform::UniqueFd fd = platform::OpenRegularFile(path, error, platform::Links::Refuse);
    if (!fd.IsValid()) {
        error = QStringLiteral("the signing key: ") + error;
        return false;
    }
    struct stat info {
    };
    // Asked of the open descriptor, so the checks concern the same file that is read. 0600 & 077
    // is 0 and passes; 0640 & 077 is 040 and is refused, as is a file of another owner.
    if (::fstat(fd.Get(), &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) {
        error =
            QStringLiteral("the signing key %1 may be read by others (it must be of mode 0600)").arg(path);
        return false;
    }
    QByteArray secret;
    if (!ReadBounded(fd.Get(), crypto_sign_SECRETKEYBYTES, secret) ||
        secret.size() != crypto_sign_SECRETKEYBYTES) {
        sodium_memzero(secret.data(), size_t(secret.size()));
        error = QStringLiteral("%1 holds no signing key").arg(path);
        return false;
    }
    // The file holds the secret key alone; the public half is derived from it, so the two cannot
    // disagree.
    QByteArray pub(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    crypto_sign_ed25519_sk_to_pk(reinterpret_cast<unsigned char *>(pub.data()),
                                 reinterpret_cast<const unsigned char *>(secret.constData()));
    // QByteArray shares its data on assignment. The non-const data() in the next line detaches
    // first, so the wipe does not reach m_secret.
    m_secret = secret;
    sodium_memzero(secret.data(), size_t(secret.size()));
    m_public = pub;
    return true;
}

bool CSigningKey::Create(const QString &path, QString &error)
{
    const QString folder = QFileInfo(path).path();
    // A folder that is already there keeps its mode; 0700 is set on one made here.
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder)) {
            error = QStringLiteral("cannot make the folder %1 for the signing key").arg(folder);
            return false;
        }
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    QByteArray pub(crypto_sign_PUBLICKEYBYTES, Qt::Uninitialized);
    QByteArray secret(crypto_sign_SECRETKEYBYTES, Qt::Uninitialized);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(pub.data()),
                        reinterpret_cast<unsigned char *>(secret.data()));
    // Written beside the name and linked to it only when complete; a key
    // another process made meanwhile is kept (the caller reads it).
    platform::CSafeOutputFile out(path);
    // The mode is narrowed while the file is still empty, so the secret bytes are not written into
    // a file open to others.
    bool ok = out.Open() && ::fchmod(out.Handle(), 0600) == 0;
    for (qsizetype done = 0; ok && done < secret.size();) {
        const ssize_t n = ::write(out.Handle(), secret.constData() + done, size_t(secret.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero or a negative count ends the loop with ok false, and the commit below is then
        // skipped.
        ok = n > 0;
        done += ok ? n : 0;
    }
    ok = ok && out.Commit();
    if (!ok) {
        sodium_memzero(secret.data(), size_t(secret.size()));
        error =
            out.Error().isEmpty() ? QStringLiteral("cannot write the signing key %1").arg(path) : out.Error();
        return false;
    }
    // Taken over after the commit, so the object does not sign with a key that was not stored.
    m_secret = secret;
    sodium_memzero(secret.data(), size_t(secret.size()));
    m_public = pub;
    return true;
}

QByteArray CSigningKey::Sign(const QByteArray &message) const
{
    if (m_secret.size() != crypto_sign_SECRETKEYBYTES)
        return {};
    QByteArray signature(crypto_sign_BYTES, Qt::Uninitialized);
    // The length pointer may be null, since a detached signature is always crypto_sign_BYTES long.
    crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char *>(message.constData()),
                         static_cast<unsigned long long>(message.size()),
                         reinterpret_cast<const unsigned char *>(m_secret.constData()));
    return signature;
}

QByteArray CSigningKey::PublicKeyPem(const QByteArray &publicKey)
{
    // 12 bytes of prefix and 32 of key make 44, which is 60 base64 characters and fits one PEM
    // line. The length of publicKey is not checked here.
    return "-----BEGIN PUBLIC KEY-----\n" + (kSpkiPrefix + publicKey).toBase64() +
           "\n-----END PUBLIC KEY-----\n";
}

QByteArray CSigningKey::PublicKeyFromPem(const QByteArray &pem)
{
    static const QByteArray begin = "-----BEGIN PUBLIC KEY-----", end = "-----END PUBLIC KEY-----";
    const qsizetype from = pem.indexOf(begin), to = pem.indexOf(end);
    // The second test also covers a missing end line, where `to` is -1. Text before the begin line
    // is skipped.
    if (from < 0 || to < from)
        return {};
    // Line breaks are taken out first, as the strict decoding would stop at them.
    const auto decoded = QByteArray::fromBase64Encoding(
        pem.mid(from + begin.size(), to - from - begin.size()).simplified().replace(' ', ""),
        QByteArray::AbortOnBase64DecodingErrors);
    // Exactly 44 bytes with this prefix are accepted, so a key of another algorithm gives an empty
    // result.
    if (!decoded || decoded.decoded.size() != kSpkiPrefix.size() + crypto_sign_PUBLICKEYBYTES ||
        !decoded.decoded.startsWith(kSpkiPrefix))
        return {};
    return decoded.decoded.mid(kSpkiPrefix.size());
}

QString CSigningKey::Fingerprint(const QByteArray &publicKey)
{
    return QString::fromLatin1(QCryptographicHash::hash(publicKey, QCryptographicHash::Sha256).toHex());
}

bool CSigningKey::Verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature)
{
    // libsodium gets bare pointers and reads fixed lengths from them; a shorter array would be
    // read past its end.
    if (!SodiumReady() || publicKey.size() != crypto_sign_PUBLICKEYBYTES ||
        signature.size() != crypto_sign_BYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

} // namespace evidence
