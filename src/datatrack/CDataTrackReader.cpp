#include "datatrack/CDataTrackReader.h"

#include "platform/ReadAt.h"

#include "platform/av/AvHandles.h"

#include <QFile>

extern "C" {
#include <libavformat/avformat.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace datatrack
{

namespace
{

bool IsDataTrack(const AVStream *st)
{
    const AVCodecParameters *par = st->codecpar;
    return par->codec_type == AVMEDIA_TYPE_SUBTITLE &&
           (par->codec_id == AV_CODEC_ID_MOV_TEXT || par->codec_tag == MKTAG('t', 'x', '3', 'g') ||
            par->codec_tag == MKTAG('t', 'e', 'x', 't'));
}

} // namespace

struct CDataTrackReader::Impl {
    struct Sample {
        qint64 offset;
        qint64 size;
        int timeMs;
    };
    std::vector<Sample> samples; // in track order
    size_t next = 0;
    int fd = -1;
    qint64 fileSize = 0;

    ~Impl()
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool InFile(const Sample &s) const
    {
        return s.offset >= 0 && s.size >= 0 && s.offset <= fileSize && s.size <= fileSize - s.offset;
    }
};

CDataTrackReader::CDataTrackReader() = default;
CDataTrackReader::~CDataTrackReader() = default;

bool CDataTrackReader::Open(const QString &path)
{
    Close();
    const QByteArray name = QFile::encodeName(path);
    auto impl = std::make_unique<Impl>();
    // O_NONBLOCK: a named pipe in a recording's place must not block the open.
    impl->fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (impl->fd < 0)
        return false;
    struct stat info {
    };
    if (::fstat(impl->fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    impl->fileSize = info.st_size;

    // Only the container's index is read: the mov demuxer builds every
    // track's sample table from the moov box while it opens the file.
    // Stream-info probing would decode video and is not needed.
    const AVInputFormat *mov = av_find_input_format("mov");
    AVFormatContext *raw = nullptr;
    if (!mov || avformat_open_input(&raw, name.constData(), mov, nullptr) < 0)
        return false;
    platform::AvInputPtr input(raw);

    AVStream *track = nullptr;
    for (unsigned i = 0; i < input->nb_streams && !track; ++i)
        if (IsDataTrack(input->streams[i]))
            track = input->streams[i];
    if (!track)
        return false;

    const int count = avformat_index_get_entries_count(track);
    impl->samples.reserve(size_t(std::max(0, count)));
    const AVRational ms{1, 1000};
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry *e = avformat_index_get_entry(track, i);
        if (!e)
            break;
        const qint64 t =
            e->timestamp == AV_NOPTS_VALUE ? 0 : av_rescale_q(e->timestamp, track->time_base, ms);
        impl->samples.push_back({e->pos, e->size, int(std::clamp<qint64>(t, 0, INT_MAX))});
    }

    // Ask the kernel for every line's bytes at once, so the reads below find
    // them cached instead of waiting for the disk one by one. Neighbouring
    // samples (a recorder stores a second's lines together) share one request.
    constexpr qint64 kGap = 4096;
    qint64 begin = -1, end = -1;
    for (const Impl::Sample &s : impl->samples) {
        if (s.size <= 0 || !impl->InFile(s))
            continue;
        if (begin >= 0 && s.offset >= begin && s.offset <= end + kGap) {
            end = std::max(end, s.offset + s.size);
            continue;
        }
        if (begin >= 0)
            ::posix_fadvise(impl->fd, off_t(begin), off_t(end - begin), POSIX_FADV_WILLNEED);
        begin = s.offset;
        end = s.offset + s.size;
    }
    if (begin >= 0)
        ::posix_fadvise(impl->fd, off_t(begin), off_t(end - begin), POSIX_FADV_WILLNEED);

    m_impl = std::move(impl);
    return true;
}

void CDataTrackReader::Close()
{
    m_impl.reset();
}

bool CDataTrackReader::IsOpen() const
{
    return m_impl != nullptr;
}

int CDataTrackReader::SampleCount() const
{
    return m_impl ? int(m_impl->samples.size()) : 0;
}

int CDataTrackReader::NextSample() const
{
    return m_impl ? int(m_impl->next) : 0;
}

int CDataTrackReader::ReadLine(QByteArray &line, int &timeMs)
{
    if (!m_impl)
        return kEndOfTrack;
    Impl &d = *m_impl;
    while (d.next < d.samples.size()) {
        const Impl::Sample s = d.samples[d.next++];
        if (!d.InFile(s))
            return kFailed;
        if (s.size == 0)
            continue; // padding the muxer inserted
        if (s.size < 2)
            return kFailed;
        char buffer[2 + kMaxLine];
        const qint64 want = std::min<qint64>(s.size, qint64(sizeof buffer));
        if (platform::ReadAt(d.fd, buffer, want, s.offset) != want)
            return kFailed;
        const int length =
            (static_cast<unsigned char>(buffer[0]) << 8) | static_cast<unsigned char>(buffer[1]);
        if (length == 0)
            continue; // an empty sample: no line
        const int n = int(std::min<qint64>({qint64(length), want - 2, qint64(kMaxLine)}));
        line = QByteArray(buffer + 2, n);
        timeMs = s.timeMs;
        return kLine;
    }
    return kEndOfTrack;
}

void CDataTrackReader::Rewind()
{
    if (m_impl)
        m_impl->next = 0;
}

} // namespace datatrack
