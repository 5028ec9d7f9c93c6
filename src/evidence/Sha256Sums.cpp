/*
 * Computes SHA-256 digests of files and writes and reads back the checksum lines that sha256sum
 * uses. Sha256SumsLine and ParseSha256Sums mirror each other: what the first escapes, Unescape
 * restores, so a name holding a line break survives the round trip. Nothing here keeps state
 * between calls.
 */
#include "evidence/Sha256Sums.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>

namespace evidence
{

// An empty file still gives 64 digits, the hash of no bytes, so an empty result means a failure or
// a stop.
QByteArray FileSha256(const QString &path, const std::function<bool()> &keepGoing, platform::Links links)
{
    QString error;
    const platform::UniqueFd fd = platform::OpenRegularFile(path, error, links);
    if (!fd.IsValid())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer.data(), size_t(buffer.size()));
        // A signal may interrupt the read before it delivers data; that is no error, so the read
        // is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
        if (keepGoing && !keepGoing())
            return {};
    }
    return hash.result().toHex();
}

QByteArray Sha256SumsLine(const QByteArray &hexHash, const QString &name)
{
    QByteArray file = QFile::encodeName(name);
    const bool escaped = file.contains('\\') || file.contains('\n') || file.contains('\r');
    // Backslashes are doubled first; done last, this would also double those just added for line
    // breaks. A name of "a", a line break and "b" becomes a\nb on one line.
    if (escaped)
        file.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r");
    return (escaped ? "\\" : "") + hexHash + "  " + file + '\n';
}

namespace
{

// Undoes coreutils' escapes of a name: "\\", "\n" and "\r"; false for any other.
bool Unescape(const QByteArray &escaped, QByteArray &name)
{
    name.clear();
    for (qsizetype i = 0; i < escaped.size(); ++i) {
        if (escaped[i] != '\\') {
            name += escaped[i];
            continue;
        }
        if (++i == escaped.size())
            return false;
        if (escaped[i] == '\\')
            name += '\\';
        else if (escaped[i] == 'n')
            name += '\n';
        else if (escaped[i] == 'r')
            name += '\r';
        else
            return false;
    }
    return true;
}

bool IsHexDigest(const QByteArray &hash)
{
    if (hash.size() != 64)
        return false;
    for (const char c : hash)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

} // namespace

bool ParseSha256Sums(const QByteArray &text, std::vector<SumLine> &lines, QString &error)
{
    lines.clear();
    int number = 0;
    for (QByteArray line : text.split('\n')) {
        // Skipped lines count too, so the number in `error` is the line's place in the text.
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const bool escaped = line.startsWith('\\');
        if (escaped)
            line.remove(0, 1);
        const QByteArray hash = line.left(64);
        // Two blanks in text mode, a blank and '*' in binary mode.
        const QByteArray mark = line.mid(64, 2);
        // A line under 64 characters fails the digest test, as left() gives what there is; a
        // length of exactly 66 means the name is empty.
        if (!IsHexDigest(hash) || (mark != "  " && mark != " *") || line.size() == 66) {
            error = QStringLiteral("line %1 is no checksum line").arg(number);
            return false;
        }
        QByteArray name = line.mid(66);
        // Unescape clears its output before reading, so it gets a fresh copy of the escaped name,
        // not `name` itself.
        if (escaped && !Unescape(line.mid(66), name)) {
            error = QStringLiteral("line %1 has an unknown escape").arg(number);
            return false;
        }
        lines.push_back({hash.toLower(), QFile::decodeName(name)});
    }
    return true;
}

} // namespace evidence
