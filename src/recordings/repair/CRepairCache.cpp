/*
 * Names, finds and clears out rebuilt copies in one folder. No index is kept: the file name alone
 * ties a copy to its original, through a hash of the path followed by a hash of the size and
 * modification time. CopyPath builds that name, and the lookups and DropStaleCopies depend on its
 * layout.
 */
#include "recordings/repair/CRepairCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace recordings
{

namespace
{

QString Hex(const QByteArray &text, int digits)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(digits));
}

} // namespace

CRepairCache::CRepairCache(const QString &folder)
    : m_folder(
          folder.isEmpty()
              ? QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).filePath("repaired")
              : folder)
{
}

QString CRepairCache::PathKey(const QString &original) const
{
    const QFileInfo info(original);
    // Resolving links gives one key to a recording reached by several paths. The canonical path is
    // empty when the file does not exist, hence the absolute one.
    const QString canonical = info.canonicalFilePath();
    return Hex((canonical.isEmpty() ? info.absoluteFilePath() : canonical).toUtf8(), 16);
}

QString CRepairCache::CopyPath(const QString &original) const
{
    const QFileInfo info(original);
    const QByteArray state =
        QByteArray::number(info.size()) + ' ' + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
    return QDir(m_folder).filePath(PathKey(original) + '-' + Hex(state, 8) + '-' + info.fileName());
}

bool CRepairCache::HasCopy(const QString &original) const
{
    return QFileInfo(CopyPath(original)).isFile();
}

void CRepairCache::DropStaleCopies(const QString &original) const
{
    const QString keep = QFileInfo(CopyPath(original)).fileName();
    QDir dir(m_folder);
    const QDateTime abandoned = QDateTime::currentDateTime().addSecs(-3600);
    // Copies of the recording and the hidden part files of rebuilds of it
    // (those of a killed process are swept when the next rebuild starts).
    const QString key = PathKey(original);
    // The key covers the path only, so the patterns match copies from every state of the original.
    // Part files start with a dot and are listed only with QDir::Hidden.
    for (const QFileInfo &f : dir.entryInfoList({key + "-*", "." + key + "-*"}, QDir::Files | QDir::Hidden)) {
        // A copy still being written (by another player) is left to it;
        // one left behind an hour ago is not being written any more.
        const bool unfinished =
            f.fileName().startsWith(QLatin1Char('.')) || f.fileName().contains(QLatin1String(".part-"));
        if (f.fileName() != keep && (!unfinished || f.lastModified() < abandoned))
            dir.remove(f.fileName());
    }
}

qint64 CRepairCache::Trim(qint64 limitBytes, const QStringList &keep) const
{
    QDir dir(m_folder);
    // Time sorts newest first; Reversed puts the oldest at the front.
    QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo &f : files)
        total += f.size();
    QStringList kept;
    for (const QString &path : keep)
        kept << QFileInfo(path).fileName();
    for (const QFileInfo &f : std::as_const(files)) {
        if (total <= limitBytes)
            break;
        if (kept.contains(f.fileName()) || f.fileName().contains(QLatin1String(".part-")))
            continue;
        // Only a removal that worked lowers the total. With files of 500, 400 and 300 bytes and a
        // limit of 800, removing the oldest leaves 700 and the loop stops.
        if (dir.remove(f.fileName()))
            total -= f.size();
    }
    // Can still exceed the limit when kept or unfinished files alone are larger.
    return total;
}

} // namespace recordings
