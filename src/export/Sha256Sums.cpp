/*
 * Hashes files and formats the result as checksum lines.
 */
#include "export/Sha256Sums.h"

#include <QCryptographicHash>
#include <QFile>

namespace exporting
{

QByteArray FileSha256(const QString &path, const std::function<bool()> &keepGoing)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // End of file; an empty file therefore still gives a full hash, unlike a failure.
        if (n == 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
        // Asked after each piece of up to 1 MiB, the last one included, so a stop there also
        // discards the hash.
        if (keepGoing && !keepGoing())
            return {};
    }
    return hash.result().toHex();
}

QByteArray Sha256SumsLine(const QByteArray &hexHash, const QString &name)
{
    QByteArray file = QFile::encodeName(name);
    const bool escaped = file.contains('\\') || file.contains('\n');
    // Backslashes go first; otherwise the one added for a line break would be doubled.
    if (escaped)
        file.replace("\\", "\\\\").replace("\n", "\\n");
    return (escaped ? "\\" : "") + hexHash + "  " + file + '\n';
}

} // namespace exporting
