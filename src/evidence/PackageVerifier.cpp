/*
 * Checks an evidence package, one flat folder, against its own checksum list and gathers each
 * finding instead of stopping at the first. VerifyPackage runs a Verification, which hashes the
 * listed files, then checks the signature and the time stamp over the list, and compares the
 * originals if a folder for them was given. CheckSums must come first: it fills m_sums and
 * m_listed, which the later checks use. If the list cannot be read or parsed, signature and stamp
 * are skipped.
 */
#include "evidence/PackageVerifier.h"

#include "evidence/CSigningKey.h"
#include "evidence/PackageNames.h"
#include "evidence/Sha256Sums.h"
#include "platform/UserFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <set>

namespace evidence
{

namespace
{

// The binding files are small; a larger one is not what it claims.
constexpr qsizetype kMaxListBytes = 16 << 20;

// A whole small file, regular and not through a link; false when it is missing or too large.
bool ReadSmallFile(const QString &path, QByteArray &bytes, QString &error)
{
    const platform::UniqueFd fd = platform::OpenRegularFile(path, error, platform::Links::Refuse);
    if (!fd.IsValid())
        return false;
    // Room for one byte above the limit, so a file of exactly 16 MiB passes and a larger one is
    // noticed without being read whole.
    bytes.resize(kMaxListBytes + 1);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    bytes.resize(done);
    if (done > kMaxListBytes) {
        error = QStringLiteral("is too large");
        return false;
    }
    return true;
}

class Verification
{
public:
    explicit Verification(const VerifyOptions &options) : m_options(options), m_dir(options.package) {}
    VerifyResult Run();

private:
    void Problem(const QString &file, const QString &what)
    {
        m_result.problems << file + QStringLiteral(": ") + what;
    }
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    bool CheckSums();
    void CheckSignature();
    void CheckStamp();
    void CheckOriginals();

    // A reference: the options must live as long as the object, which VerifyPackage ensures by
    // using it within one expression.
    const VerifyOptions &m_options;
    QDir m_dir;
    VerifyResult m_result;
    // The list's bytes exactly as read. Signature and stamp are made over them, so they must not
    // be rebuilt from the parsed lines.
    QByteArray m_sums;
    std::set<QString> m_listed;
};

// False means there is no usable list. Missing, changed or extra files are noted as problems and
// still give true, so the signature is checked as well.
bool Verification::CheckSums()
{
    QString error;
    if (!ReadSmallFile(Path(kSumsFile), m_sums, error)) {
        Problem(kSumsFile, QStringLiteral("cannot be read (%1)").arg(error));
        return false;
    }
    std::vector<SumLine> lines;
    if (!ParseSha256Sums(m_sums, lines, error)) {
        Problem(kSumsFile, error);
        return false;
    }
    for (const SumLine &line : lines) {
        // A package is one flat folder: a name that leads out of it is not its file.
        if (line.name.isEmpty() || line.name.contains(QLatin1Char('/')) || line.name == QLatin1String(".") ||
            line.name == QLatin1String("..")) {
            Problem(kSumsFile, QStringLiteral("lists %1, which is no file of the package").arg(line.name));
            continue;
        }
        // Entered before the file is looked at, so a listed file that cannot be read is not
        // reported a second time as unlisted.
        m_listed.insert(line.name);
        const QFileInfo info(Path(line.name));
        // exists() follows links and is false for a dangling one. The link test sends it on to
        // FileSha256, which refuses links, so it is not called missing.
        if (!info.exists() && !info.isSymLink()) {
            Problem(line.name, QStringLiteral("missing"));
            continue;
        }
        const QByteArray hash = FileSha256(Path(line.name), {}, platform::Links::Refuse);
        if (hash.isEmpty())
            Problem(line.name, QStringLiteral("cannot be read as a file"));
        else if (hash != line.sha256)
            Problem(line.name, QStringLiteral("changed (its SHA-256 is not the one in SHA256SUMS)"));
        else
            ++m_result.filesChecked;
    }
    // The other direction: what lies in the folder but not in the list. Hidden and System bring in
    // dot files, broken links and special files, which a plain listing would leave out.
    const QStringList present =
        m_dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // The four exempt files are the list itself and those made from it, whose hashes it cannot
    // hold. signer.pub and ORIGINALS.sha256 are not exempt and must be listed.
    for (const QString &name : present)
        if (!m_listed.count(name) && name != kSumsFile && name != kSignatureFile && name != kStampFile &&
            name != kStampQueryFile)
            Problem(name, QStringLiteral("not listed in SHA256SUMS"));
    return true;
}

void Verification::CheckSignature()
{
    QByteArray pem, signature;
    QString error;
    if (!ReadSmallFile(Path(kSignerFile), pem, error)) {
        Problem(kSignerFile, QStringLiteral("cannot be read (%1)").arg(error));
        return;
    }
    const QByteArray key = CSigningKey::PublicKeyFromPem(pem);
    if (key.isEmpty()) {
        Problem(kSignerFile, QStringLiteral("holds no Ed25519 public key"));
        return;
    }
    // Set before the signature is checked, so a signer in the result does not by itself mean that
    // the signature holds.
    m_result.signer = CSigningKey::Fingerprint(key);
    // Hex may be given in either case. An empty option skips this comparison; the signature is
    // checked against signer.pub regardless.
    if (!m_options.fingerprint.isEmpty() &&
        m_options.fingerprint.compare(m_result.signer, Qt::CaseInsensitive) != 0)
        Problem(kSignerFile, QStringLiteral("is the key %1, not the one given").arg(m_result.signer));
    if (!ReadSmallFile(Path(kSignatureFile), signature, error))
        Problem(kSignatureFile, QStringLiteral("cannot be read (%1)").arg(error));
    else if (!CSigningKey::Verify(key, m_sums, signature))
        Problem(kSumsFile, QStringLiteral("its signature (SHA256SUMS.sig) does not hold for signer.pub"));
    // The manifest names the signer too; a package put together from two
    // exports does not pass.
    QByteArray manifest;
    // Done for a listed manifest; an unlisted one has already been reported by CheckSums. Without
    // a signer.fingerprint entry `named` is empty, which differs from the key's fingerprint and is
    // a problem too.
    if (m_listed.count(QStringLiteral("manifest.json")) &&
        ReadSmallFile(Path(QStringLiteral("manifest.json")), manifest, error)) {
        const QString named = QJsonDocument::fromJson(manifest)
                                  .object()
                                  .value(QStringLiteral("signer"))
                                  .toObject()
                                  .value(QStringLiteral("fingerprint"))
                                  .toString();
        if (named != m_result.signer)
            Problem(QStringLiteral("manifest.json"), QStringLiteral("names another signer than signer.pub"));
    }
}

void Verification::CheckStamp()
{
    const QFileInfo stamp(Path(kStampFile));
    if (!stamp.exists() && !stamp.isSymLink())
        return; // not stamped (yet): nothing that could be wrong
    QByteArray reply;
    QString error;
    if (!ReadSmallFile(Path(kStampFile), reply, error)) {
        Problem(kStampFile, QStringLiteral("cannot be read (%1)").arg(error));
        return;
    }
    StampInfo info;
    // The stamp is compared with the raw 32-byte digest of the list, not with its hex text.
    if (!ReadTimeStampReply(reply, QCryptographicHash::hash(m_sums, QCryptographicHash::Sha256), info,
                            error)) {
        Problem(kStampFile, error);
        return;
    }
    if (!info.digestMatches)
        Problem(kStampFile, QStringLiteral("stamps other data than this SHA256SUMS"));
    if (!info.signatureHolds)
        Problem(kStampFile, QStringLiteral("its signature does not hold"));
    // Both conditions are needed. The time is filled in either way, so it means something only
    // together with `stamped`.
    m_result.stamped = info.digestMatches && info.signatureHolds;
    m_result.stampTime = info.time;
}

// Where a recording of `name` lies in the originals folder: at its top, or
// anywhere below it (a card keeps them in folders of its own).
QString FindOriginal(const QString &folder, const QString &name)
{
    // The top folder is tried first and wins over a file of the same name further down. Below it,
    // the first match the iterator meets is taken, and links are left out.
    const QString direct = QDir(folder).filePath(name);
    if (QFileInfo(direct).isFile())
        return direct;
    // Compared by name, not as a pattern: a listed name may hold '*' or '['.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == name)
            return path;
    }
    return {};
}

void Verification::CheckOriginals()
{
    QByteArray text;
    QString error;
    std::vector<SumLine> lines;
    if (!ReadSmallFile(Path(kOriginalsFile), text, error)) {
        Problem(kOriginalsFile, QStringLiteral("cannot be read (%1)").arg(error));
        return;
    }
    if (!ParseSha256Sums(text, lines, error)) {
        Problem(kOriginalsFile, error);
        return;
    }
    for (const SumLine &line : lines) {
        // A name with a slash is not looked up, so it cannot lead out of the originals folder; it
        // is reported as missing.
        const QString path =
            line.name.contains(QLatin1Char('/')) ? QString() : FindOriginal(m_options.originals, line.name);
        if (path.isEmpty()) {
            Problem(line.name, QStringLiteral("missing from %1").arg(m_options.originals));
            continue;
        }
        const QByteArray hash = FileSha256(path, {}, platform::Links::Refuse);
        if (hash != line.sha256)
            Problem(path, QStringLiteral("changed (its SHA-256 is not the one in ORIGINALS.sha256)"));
        else
            ++m_result.originalsChecked;
    }
}

// A link in place of the package folder is refused. The originals have their own list, so they are
// compared even when SHA256SUMS is unusable.
VerifyResult Verification::Run()
{
    const QFileInfo folder(m_options.package);
    if (!folder.isDir() || folder.isSymLink()) {
        Problem(m_options.package, QStringLiteral("no package folder"));
        return m_result;
    }
    if (CheckSums()) {
        CheckSignature();
        CheckStamp();
    }
    if (!m_options.originals.isEmpty())
        CheckOriginals();
    return m_result;
}

} // namespace

VerifyResult VerifyPackage(const VerifyOptions &options)
{
    return Verification(options).Run();
}

} // namespace evidence
