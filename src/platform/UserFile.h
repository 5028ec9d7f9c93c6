#pragma once

#include "platform/UniqueFd.h"

#include <QString>

#include <sys/stat.h>

namespace platform
{

// Files a user names are opened as files only: a named pipe would block the
// reader until someone writes to it, a device hands out endless bytes, and a
// folder is no file. Everything here opens with O_NONBLOCK and asks the
// opened descriptor what it is before a byte is read.

// What a path names.
enum class FileKind {
    Missing,         // nothing of that name
    Regular,         // a file
    Folder,          // a directory
    Pipe,            // a named pipe (FIFO)
    Socket,          // a Unix domain socket
    CharacterDevice, // /dev/zero, /dev/tty, a serial port ...
    BlockDevice,     // a disk or partition
    Link,            // a symbolic link (only where links are not followed)
    Other,
};

FileKind KindOf(mode_t mode);

// The kind for a sentence: "a folder", "a named pipe", "a character device" ...
QString KindName(FileKind kind);

// Whether the file may be followed through a symbolic link at its last
// component.
enum class Links { Follow, Refuse };

// Opens `path` for reading when it is a regular file; the descriptor is
// blocking again once it is known to be a file. Otherwise an invalid
// descriptor, `kind` says what the path names and `error` says so in a
// clause that starts with the path: "PATH is a folder, not a file",
// "PATH does not exist", "PATH cannot be read: Permission denied".
UniqueFd OpenRegularFile(const QString &path, QString &error, Links links = Links::Follow,
                         FileKind *kind = nullptr);

// The same check for a reader that opens the path by itself (libavformat,
// QImageReader): true when `path` is a readable regular file.
bool IsReadableRegularFile(const QString &path, QString &error, Links links = Links::Follow);

} // namespace platform
