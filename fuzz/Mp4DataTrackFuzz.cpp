// The data track read straight from a file's moov box (what the command
// line's track reads): outside input, byte for byte. Each input is written
// to one scratch file, opened and read to its end.

#include "datatrack/CDataTrackReader.h"
#include "datatrack/CMp4DataTrack.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace
{

int g_fd = -1;
QString g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QByteArray name = QFile::encodeName(QDir::tempPath() + QStringLiteral("/dashplay-fuzz-mp4-XXXXXX"));
    g_fd = ::mkstemp(name.data());
    if (g_fd < 0)
        std::abort();
    // Gone when the run ends, however it ends; the open descriptor keeps it.
    ::unlink(name.constData());
    g_path = QStringLiteral("/proc/self/fd/%1").arg(g_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (::ftruncate(g_fd, 0) != 0 || ::pwrite(g_fd, data, size, 0) != ssize_t(size))
        std::abort();
    datatrack::CMp4DataTrack track;
    QString error;
    if (!track.Open(g_path, error))
        return 0;
    QByteArray line;
    int timeMs = 0;
    // Every read moves on by one sample at least, and no table can list
    // more samples than the input holds bytes (plus one).
    for (size_t reads = 0;; ++reads) {
        if (reads > 2 * size + 2)
            std::abort();
        const int r = track.ReadLine(line, timeMs);
        if (r == datatrack::CDataTrackReader::kEndOfTrack)
            break;
        if (r == datatrack::CDataTrackReader::kLine &&
            (line.size() > datatrack::CDataTrackReader::kMaxLine || timeMs < 0))
            std::abort();
    }
    return 0;
}
