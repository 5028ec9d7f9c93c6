/*
 * Wraps pread in a loop that gathers a whole range.
 */
#include "platform/ReadAt.h"

#include <cerrno>
#include <unistd.h>

namespace platform
{

qint64 ReadAt(int fd, void *buffer, qint64 count, qint64 offset)
{
    auto *bytes = static_cast<char *>(buffer);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, bytes + done, size_t(count - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file; a failure after some bytes still returns those.
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

} // namespace platform
