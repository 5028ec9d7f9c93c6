#include "platform/PrivateFile.h"

#include "platform/UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

bool MakePrivateFile(const QString &path)
{
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo::exists(folder)) {
        if (!QDir().mkpath(folder))
            return false;
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }
    // O_NOFOLLOW: a link put in the file's place is not followed;
    // O_NONBLOCK: nor does a named pipe there block.
    const UniqueFd fd(::open(QFile::encodeName(path).constData(),
                             O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd.IsValid())
        return false;
    struct stat info {
    };
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 07777) == 0600 || ::fchmod(fd.Get(), 0600) == 0;
}

} // namespace platform
