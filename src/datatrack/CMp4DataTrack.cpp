#include "datatrack/CMp4DataTrack.h"

#include "datatrack/CDataTrackReader.h"

#include "platform/ReadAt.h"
#include "platform/UserFile.h"

#include "mp4/CBoxReader.h"
#include "mp4/Mp4Box.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <climits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace datatrack
{
namespace
{

// A moov box beyond this is no recording's index (an hour of two 1080p
// tracks needs a few MiB).
constexpr std::int64_t kMaxMoov = 256ll << 20;

using mp4::CBoxReader;
using mp4::Payload;
using mp4::Tag;

// Rounds a * b / c to the nearest, halves away from zero (as the demuxer
// rescales times); 0 for a non-positive c.
std::int64_t Rescale(std::int64_t a, std::int64_t b, std::int64_t c)
{
    if (c <= 0)
        return 0;
    const __int128 r = (__int128(a) * b + (a >= 0 ? c / 2 : -(c / 2))) / c;
    return std::int64_t(std::clamp<__int128>(r, LLONG_MIN, LLONG_MAX));
}

// mvhd or mdhd: the time scale and the duration.
bool ReadHeader(const Payload &box, std::int64_t &timescale, std::int64_t &duration)
{
    CBoxReader r(box);
    const auto version = r.Read(1);
    if (!version || !r.Skip(3) || !r.Skip(*version == 1 ? 16 : 8))
        return false;
    const auto scale = r.Read(4);
    const auto length = r.Read(*version == 1 ? 8 : 4);
    if (!scale || !length)
        return false;
    timescale = std::int64_t(*scale);
    duration = std::int64_t(*length);
    if (duration < 0 || (*version == 0 && *length == 0xFFFFFFFFu) ||
        (*version == 1 && *length == 0xFFFFFFFFFFFFFFFFull))
        duration = 0; // unknown
    return true;
}

// The first sample entry's format of an stsd box.
quint32 SampleEntryFormat(const Payload &stsd)
{
    CBoxReader r(stsd);
    const auto count = r.Skip(4) ? r.Read(4) : std::nullopt;
    if (!count || *count == 0)
        return 0;
    const auto size = r.Read(4);
    const auto format = r.Read(4);
    return size && format ? quint32(*format) : 0;
}

struct Edit {
    std::int64_t duration = 0;   // movie time scale
    std::int64_t mediaTime = -1; // track time scale; -1 an empty edit
};

std::vector<Edit> ReadEdits(const Payload &trak)
{
    std::vector<Edit> edits;
    const auto edts = mp4::Child(trak, Tag("edts"));
    const auto elst = edts ? mp4::Child(*edts, Tag("elst")) : std::nullopt;
    if (!elst)
        return edits;
    CBoxReader r(*elst);
    const auto version = r.Read(1);
    const auto count = version && r.Skip(3) ? r.Read(4) : std::nullopt;
    if (!count)
        return edits;
    const int width = *version == 1 ? 8 : 4;
    for (std::uint64_t i = 0; i < *count && r.Left() >= 2 * width + 4; ++i) {
        Edit e;
        e.duration = std::int64_t(*r.Read(width));
        const std::uint64_t media = *r.Read(width);
        e.mediaTime = width == 4 ? std::int64_t(std::int32_t(quint32(media))) : std::int64_t(media);
        r.Skip(4); // rate
        edits.push_back(e);
    }
    return edits;
}

} // namespace

bool CMp4DataTrack::Open(const QString &path, QString &error)
{
    m_durationMs = 0;
    m_hasDataTrack = false;
    m_plainTiming = true;
    m_moov.clear();
    m_table = mp4::CSampleTable();
    m_endTime = LLONG_MAX;
    m_timescale = 0;
    m_window.clear();
    m_windowStart = 0;
    m_fd = platform::OpenRegularFile(path, error);
    if (!m_fd.IsValid())
        return false;
    QFile file;
    if (!file.open(m_fd.Get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    m_fileSize = file.size();
    const QString notARecording = QStringLiteral("%1: not a recording (no readable MP4 index)").arg(path);

    // The index, and how much media data there is to hold samples.
    const std::vector<mp4::Box> top = mp4::ReadTopLevel(file);
    std::int64_t mediaBytes = 0;
    std::optional<mp4::Box> moovBox;
    for (const mp4::Box &box : top) {
        if (box.type == Tag("mdat"))
            mediaBytes += std::max<std::int64_t>(std::min(box.end, m_fileSize) - box.PayloadOffset(), 0);
        else if (box.type == Tag("moov") && !moovBox)
            moovBox = box;
    }
    if (moovBox && moovBox->end <= m_fileSize && moovBox->PayloadSize() <= kMaxMoov) {
        m_moov.resize(qsizetype(moovBox->PayloadSize()));
        if (platform::ReadAt(m_fd.Get(), m_moov.data(), m_moov.size(), moovBox->PayloadOffset()) !=
            m_moov.size())
            m_moov.clear();
    }
    if (m_moov.isEmpty()) {
        error = notARecording;
        return false;
    }
    const Payload root{reinterpret_cast<const uchar *>(m_moov.constData()), m_moov.size(), Tag("moov")};
    std::int64_t movieScale = 0, movieDuration = 0;
    const auto mvhd = mp4::Child(root, Tag("mvhd"));
    if (!mvhd || !ReadHeader(*mvhd, movieScale, movieDuration)) {
        error = notARecording;
        return false;
    }

    std::int64_t longestMs = 0;
    for (const Payload &trak : mp4::Children(root)) {
        if (trak.type != Tag("trak"))
            continue;
        const auto mdia = mp4::Child(trak, Tag("mdia"));
        const auto mdhd = mdia ? mp4::Child(*mdia, Tag("mdhd")) : std::nullopt;
        std::int64_t scale = 0, duration = 0;
        if (!mdhd || !ReadHeader(*mdhd, scale, duration))
            continue;
        longestMs = std::max(longestMs, Rescale(duration, 1000, scale));
        if (m_hasDataTrack)
            continue;
        const auto minf = mp4::Child(*mdia, Tag("minf"));
        const auto stbl = minf ? mp4::Child(*minf, Tag("stbl")) : std::nullopt;
        const auto stsd = stbl ? mp4::Child(*stbl, Tag("stsd")) : std::nullopt;
        const quint32 format = stsd ? SampleEntryFormat(*stsd) : 0;
        if (format != Tag("tx3g") && format != Tag("text"))
            continue;
        if (scale <= 0 || !m_table.Read(*stbl, mediaBytes))
            continue;
        m_hasDataTrack = true;
        m_timescale = scale;

        // One edit from the start of the track may end it early; any other
        // edit list moves the times by rules of the demuxer's own, which this
        // reader leaves to it.
        const std::vector<Edit> edits = ReadEdits(trak);
        if (edits.size() == 1 && edits[0].mediaTime == 0) {
            if (edits[0].duration > 0)
                m_endTime = Rescale(edits[0].duration, scale, movieScale);
        } else if (!edits.empty()) {
            m_plainTiming = false;
        }
    }
    // As the demuxer: the movie header's duration through microseconds,
    // else the longest track.
    Prefetch();
    m_durationMs = movieScale > 0 && movieDuration > 0
                       ? Rescale(Rescale(movieDuration, 1000000, movieScale), 1000, 1000000)
                       : longestMs;
    return true;
}

bool CMp4DataTrack::NextSample(mp4::CSampleTable &table, Sample &sample) const
{
    mp4::CSampleTable::Sample s;
    while (table.Next(s)) {
        if (s.time >= m_endTime)
            continue; // cut by the edit
        sample.offset = s.offset;
        sample.size = s.size;
        sample.timeMs = int(std::clamp<std::int64_t>(Rescale(s.time, 1000, m_timescale), 0, INT_MAX));
        return true;
    }
    return false;
}

bool CMp4DataTrack::InFile(const Sample &s) const
{
    return s.offset >= 0 && s.size >= 0 && s.offset <= m_fileSize && s.size <= m_fileSize - s.offset;
}

void CMp4DataTrack::Prefetch() const
{
    // Ask the kernel for every line's bytes at once, so the reads find them
    // cached instead of waiting for the disk one by one. Neighbouring samples
    // (a recorder stores a second's lines together) share one request.
    constexpr std::int64_t kGap = 4096;
    std::int64_t begin = -1, end = -1;
    mp4::CSampleTable walk = m_table;
    walk.Rewind();
    for (Sample s; NextSample(walk, s);) {
        if (s.size <= 0 || !InFile(s))
            continue;
        if (begin >= 0 && s.offset >= begin && s.offset <= end + kGap) {
            end = std::max(end, s.offset + s.size);
            continue;
        }
        if (begin >= 0)
            ::posix_fadvise(m_fd.Get(), off_t(begin), off_t(end - begin), POSIX_FADV_WILLNEED);
        begin = s.offset;
        end = s.offset + s.size;
    }
    if (begin >= 0)
        ::posix_fadvise(m_fd.Get(), off_t(begin), off_t(end - begin), POSIX_FADV_WILLNEED);
}

const char *CMp4DataTrack::Bytes(const Sample &sample, std::int64_t count)
{
    const std::int64_t offset = sample.offset;
    if (offset < m_windowStart || offset + count > m_windowStart + m_window.size()) {
        // The lines of a second lie one after the other in a chunk: one read
        // takes the whole run of samples that follow each other in the file.
        constexpr std::int64_t kMaxWindow = 256 * 1024;
        constexpr int kMaxLookAhead = 4096;
        std::int64_t end = offset + count;
        mp4::CSampleTable ahead = m_table;
        Sample next;
        for (int i = 0;
             i < kMaxLookAhead && end - offset < kMaxWindow && NextSample(ahead, next) && next.offset == end;
             ++i)
            end += std::min<std::int64_t>(next.size, kMaxWindow);
        end = std::min(end, m_fileSize);
        m_window.resize(qsizetype(std::max<std::int64_t>(end - offset, 0)));
        m_windowStart = offset;
        const qint64 got = platform::ReadAt(m_fd.Get(), m_window.data(), m_window.size(), offset);
        m_window.resize(qsizetype(std::max<qint64>(got, 0)));
        if (count > m_window.size())
            return nullptr;
    }
    return m_window.constData() + (offset - m_windowStart);
}

int CMp4DataTrack::ReadLine(QByteArray &line, int &timeMs)
{
    Sample s;
    while (m_fd.IsValid() && m_hasDataTrack && NextSample(m_table, s)) {
        if (!InFile(s))
            return CDataTrackReader::kFailed;
        if (s.size == 0)
            continue; // padding the muxer inserted
        if (s.size < 2)
            return CDataTrackReader::kFailed;
        const qint64 want = std::min<qint64>(s.size, 2 + CDataTrackReader::kMaxLine);
        const char *buffer = Bytes(s, want);
        if (!buffer)
            return CDataTrackReader::kFailed;
        const int length =
            (static_cast<unsigned char>(buffer[0]) << 8) | static_cast<unsigned char>(buffer[1]);
        if (length == 0)
            continue; // an empty sample: no line
        const int n = int(std::min<qint64>({qint64(length), want - 2, qint64(CDataTrackReader::kMaxLine)}));
        line = QByteArray(buffer + 2, n);
        timeMs = s.timeMs;
        return CDataTrackReader::kLine;
    }
    return CDataTrackReader::kEndOfTrack;
}

} // namespace datatrack
