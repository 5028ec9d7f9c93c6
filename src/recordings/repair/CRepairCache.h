#pragma once

#include <QString>
#include <QStringList>

namespace recordings
{

// Where rebuilt copies of cut-short recordings are kept: a folder of the
// user's cache, one copy per original, named after the original's path, size
// and modification time, so that a copy is used again only while the
// original is the file it was rebuilt from.
class CRepairCache
{
public:
    // The folder "repaired" in the user's cache location, or `folder`.
    explicit CRepairCache(const QString &folder = QString());

    QString Folder() const { return m_folder; }
    // The copy's path for the original as it is now (whether or not it exists).
    QString CopyPath(const QString &original) const;
    // Whether a finished copy for the original as it is now is there.
    bool HasCopy(const QString &original) const;
    // Removes copies of the same original made from earlier states of it,
    // and unfinished ones abandoned long ago.
    void DropStaleCopies(const QString &original) const;

    // The bound the player keeps the folder within by default.
    static constexpr quint32 kDefaultLimitMB = 2048;
    // Removes finished copies, oldest first, until the folder holds at most
    // `limitBytes`; the copies in `keep` (those about to play) stay, and so
    // do copies still being written. Returns the bytes left.
    qint64 Trim(qint64 limitBytes, const QStringList &keep) const;

private:
    QString PathKey(const QString &original) const;
    QString m_folder;
};

} // namespace recordings
