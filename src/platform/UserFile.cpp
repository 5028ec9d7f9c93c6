/*
 * Opens a path for reading only after two checks that it is a regular file: one on the name, one
 * on the descriptor obtained. KindOf turns a mode into a kind and KindName words it for the
 * messages of OpenRegularFile. IsReadableRegularFile runs the same open and drops the descriptor,
 * so its answer holds only for that moment.
 */
#include "platform/UserFile.h"

#include <QFile>

#include <fcntl.h>

#include <cerrno>
#include <cstring>

namespace platform
{

FileKind KindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::Regular;
    if (S_ISDIR(mode))
        return FileKind::Folder;
    if (S_ISFIFO(mode))
        return FileKind::Pipe;
    if (S_ISSOCK(mode))
        return FileKind::Socket;
    if (S_ISCHR(mode))
        return FileKind::CharacterDevice;
    if (S_ISBLK(mode))
        return FileKind::BlockDevice;
    if (S_ISLNK(mode))
        return FileKind::Link;
    return FileKind::Other;
}

QString KindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Missing:
        return QStringLiteral("nothing");
    case FileKind::Regular:
        return QStringLiteral("a file");
    case FileKind::Folder:
        return QStringLiteral("a folder");
    case FileKind::Pipe:
        return QStringLiteral("a named pipe");
    case FileKind::Socket:
        return QStringLiteral("a socket");
    case FileKind::CharacterDevice:
        return QStringLiteral("a character device");
    case FileKind::BlockDevice:
        return QStringLiteral("a block device");
    case FileKind::Link:
        return QStringLiteral("a symbolic link");
    case FileKind::Other:
        break;
    }
    return QStringLiteral("not a regular file");
}

// On success `error` is left as it was, so test the descriptor and not the text.
UniqueFd OpenRegularFile(const QString &path, QString &error, Links links, FileKind *kind)
{
    FileKind found = FileKind::Missing;
    // Every failure leaves through here. `kind` gets what is known by then: Missing when the
    // lookup failed, Regular when only the open did.
    const auto refuse = [&](const QString &why) {
        error = why;
        if (kind)
            *kind = found;
        return UniqueFd();
    };
    const auto cannotRead = [&](int code) {
        return refuse(
            QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(code))));
    };
    if (path.isEmpty())
        return refuse(QStringLiteral("no file was named"));
    const QByteArray name = QFile::encodeName(path);

    // Asked before opening, so that no device is ever opened (opening some
    // has effects of its own); asked again of the opened descriptor, which
    // is what counts.
    struct stat info {
    };
    if ((links == Links::Refuse ? ::lstat(name.constData(), &info) : ::stat(name.constData(), &info)) != 0) {
        // Saved first, since the lstat below may overwrite errno.
        const int code = errno;
        // stat gives ENOENT for a dangling link too; an lstat that succeeds shows the link itself
        // is there.
        if (code == ENOENT && links == Links::Follow && ::lstat(name.constData(), &info) == 0)
            return refuse(QStringLiteral("%1 is a link to nothing").arg(path));
        if (code == ENOENT || code == ENOTDIR)
            return refuse(QStringLiteral("%1 does not exist").arg(path));
        return cannotRead(code);
    }
    found = KindOf(info.st_mode);
    if (found != FileKind::Regular)
        return refuse(QStringLiteral("%1 is %2, not a file").arg(path, KindName(found)));

    // O_NONBLOCK: a named pipe put in the file's place meanwhile would
    // otherwise wait for a writer. O_NOCTTY: nor may a terminal become ours.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // Makes the open fail if a link has taken the file's place since the lstat.
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    UniqueFd fd(::open(name.constData(), flags));
    if (!fd.IsValid())
        return cannotRead(errno);
    if (::fstat(fd.Get(), &info) != 0)
        return cannotRead(errno);
    found = KindOf(info.st_mode);
    if (found != FileKind::Regular)
        return refuse(QStringLiteral("%1 is %2, not a file").arg(path, KindName(found)));
    // F_SETFL replaces the status flags, so the current ones are read and only O_NONBLOCK is
    // cleared.
    const int status = ::fcntl(fd.Get(), F_GETFL);
    if (status >= 0)
        ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK);
    if (kind)
        *kind = found;
    return fd;
}

bool IsReadableRegularFile(const QString &path, QString &error, Links links)
{
    return OpenRegularFile(path, error, links).IsValid();
}

} // namespace platform
