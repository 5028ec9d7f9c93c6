/*
 * Looks up a shipped file by testing candidate paths built from the executable's own folder.
 */
#include "platform/InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

QString FindBesideExecutable(const QString &fileName)
{
    const QDir exeDir(QCoreApplication::applicationDirPath());
    const QString beside = exeDir.filePath(fileName);
    if (QFileInfo::exists(beside))
        return beside;
    // cleanPath folds the ".." textually: from /usr/bin the candidate lies in /usr/share/dashplay.
    const QString installed = QDir::cleanPath(exeDir.filePath(QStringLiteral("../share/dashplay/") + fileName));
    if (QFileInfo::exists(installed))
        return installed;
    return beside;
}

} // namespace platform
