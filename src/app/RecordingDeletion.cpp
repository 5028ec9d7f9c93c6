#include "app/RecordingDeletion.h"

#include <QFile>
#include <QFileInfo>

namespace app
{

namespace
{

// A regular file, or a symbolic link (whatever it points to): the entries a
// recording may be. QFile::remove unlinks a link itself.
bool IsRemovableEntry(const QFileInfo &info)
{
    return info.isSymLink() || (info.exists() && info.isFile());
}

bool RemoveEntry(const QString &path)
{
    const QFileInfo info(path);
    return IsRemovableEntry(info) && QFile::remove(path);
}

} // namespace

DeleteOutcome DeleteRecordingFiles(const QString &front, const QString &rear)
{
    if (front.isEmpty() || !RemoveEntry(front))
        return DeleteOutcome::FrontFailed;
    if (rear.isEmpty() || rear == front)
        return DeleteOutcome::Deleted;
    const QFileInfo rearInfo(rear);
    if (!rearInfo.isSymLink() && !rearInfo.exists())
        return DeleteOutcome::Deleted;
    if (!IsRemovableEntry(rearInfo))
        return DeleteOutcome::RearFailed;
    return QFile::remove(rear) ? DeleteOutcome::Deleted : DeleteOutcome::RearFailed;
}

} // namespace app
