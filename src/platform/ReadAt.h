#pragma once

#include <QtGlobal>

namespace platform
{

// Reads up to `count` bytes at `offset` of an open file descriptor, going on
// after short reads and interrupted calls, until the bytes are in, the file
// ends or a read fails. Returns how many bytes were stored; the file offset
// of the descriptor is left alone, so readers may share it.
qint64 ReadAt(int fd, void *buffer, qint64 count, qint64 offset);

} // namespace platform
