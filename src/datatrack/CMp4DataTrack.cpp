#include "datatrack/CMp4DataTrack.h"

#include "datatrack/CDataTrackReader.h"

#include "platform/ReadAt.h"
#include "platform/UserFile.h"

#include <QByteArray>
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

// A box's body inside the moov buffer.
struct Box {
    const uchar *body = nullptr;
    std::int64_t size = 0;
    quint32 type = 0;
};

constexpr quint32 Tag(const char (&t)[5])
{
    return quint32(uchar(t[0])) << 24 | quint32(uchar(t[1])) << 16 | quint32(uchar(t[2])) << 8 | uchar(t[3]);
}

// Reads big-endian numbers from a box body, bounded by it: a read past its
// end yields nothing and marks the reader spent.
class BodyReader
{
public:
    BodyReader(const uchar *data, std::int64_t size) : m_data(data), m_size(size) {}
    explicit BodyReader(const Box &box) : BodyReader(box.body, box.size) {}

    std::optional<std::uint64_t> Read(int bytes)
    {
        if (m_at + bytes > m_size)
            return std::nullopt;
        std::uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | m_data[m_at + i];
        m_at += bytes;
        return v;
    }
    bool Skip(std::int64_t bytes)
    {
        if (bytes < 0 || m_at + bytes > m_size)
            return false;
        m_at += bytes;
        return true;
    }
    std::int64_t Left() const { return m_size - m_at; }

private:
    const uchar *m_data;
    std::int64_t m_size;
    std::int64_t m_at = 0;
};

// The child boxes of a body, in order; a box that claims more than its
// parent holds ends the list.
std::vector<Box> Children(const uchar *data, std::int64_t size)
{
    std::vector<Box> boxes;
    std::int64_t at = 0;
    while (size - at >= 8) {
        std::int64_t length = qFromBigEndian<quint32>(data + at);
        const quint32 type = qFromBigEndian<quint32>(data + at + 4);
        std::int64_t header = 8;
        if (length == 1) {
            if (size - at < 16)
                break;
            length = std::int64_t(qFromBigEndian<quint64>(data + at + 8));
            header = 16;
        } else if (length == 0) {
            length = size - at;
        }
        if (length < header || length > size - at)
            break;
        boxes.push_back({data + at + header, length - header, type});
        at += length;
    }
    return boxes;
}

std::optional<Box> Child(const Box &parent, quint32 type)
{
    for (const Box &b : Children(parent.body, parent.size))
        if (b.type == type)
            return b;
    return std::nullopt;
}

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
bool ReadHeader(const Box &box, std::int64_t &timescale, std::int64_t &duration)
{
    BodyReader r(box);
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
quint32 SampleEntryFormat(const Box &stsd)
{
    BodyReader r(stsd);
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

std::vector<Edit> ReadEdits(const Box &trak)
{
    std::vector<Edit> edits;
    const auto edts = Child(trak, Tag("edts"));
    const auto elst = edts ? Child(*edts, Tag("elst")) : std::nullopt;
    if (!elst)
        return edits;
    BodyReader r(*elst);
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

// Builds the samples of a track from its sample table: offsets from the
// chunk offsets and sample-to-chunk runs, sizes, decoding times.
bool BuildSamples(const Box &stbl, std::int64_t fileSize, std::vector<std::int64_t> &offsets,
                  std::vector<std::int64_t> &sizes, std::vector<std::int64_t> &times)
{
    const auto stsz = Child(stbl, Tag("stsz"));
    const auto stz2 = stsz ? std::nullopt : Child(stbl, Tag("stz2"));
    const auto stco = Child(stbl, Tag("stco"));
    const auto co64 = stco ? std::nullopt : Child(stbl, Tag("co64"));
    const auto stsc = Child(stbl, Tag("stsc"));
    const auto stts = Child(stbl, Tag("stts"));
    if ((!stsz && !stz2) || (!stco && !co64) || !stsc || !stts)
        return false;

    // Sizes.
    if (stsz) {
        BodyReader r(*stsz);
        const auto fixed = r.Skip(4) ? r.Read(4) : std::nullopt;
        const auto count = r.Read(4);
        if (!fixed || !count)
            return false;
        // A table holds what its box holds; one size for all no more samples
        // than the file can hold.
        const std::uint64_t n = *fixed ? std::min<std::uint64_t>(*count, std::uint64_t(fileSize) / *fixed + 1)
                                       : std::min<std::uint64_t>(*count, std::uint64_t(r.Left() / 4));
        sizes.reserve(size_t(std::min<std::uint64_t>(n, 1u << 24)));
        for (std::uint64_t i = 0; i < n; ++i)
            sizes.push_back(*fixed ? std::int64_t(*fixed) : std::int64_t(*r.Read(4)));
    } else {
        BodyReader r(*stz2);
        const auto field = r.Skip(7) ? r.Read(1) : std::nullopt;
        const auto count = r.Read(4);
        if (!field || !count || (*field != 4 && *field != 8 && *field != 16))
            return false;
        for (std::uint64_t i = 0; i < *count; ++i) {
            if (*field == 4) {
                if (i % 2 == 0) {
                    const auto pair = r.Read(1);
                    if (!pair)
                        break;
                    sizes.push_back(std::int64_t(*pair >> 4));
                    if (i + 1 < *count)
                        sizes.push_back(std::int64_t(*pair & 15));
                }
                continue;
            }
            const auto v = r.Read(*field / 8);
            if (!v)
                break;
            sizes.push_back(std::int64_t(*v));
        }
    }

    // Chunk offsets.
    std::vector<std::int64_t> chunks;
    {
        BodyReader r(stco ? *stco : *co64);
        const int width = stco ? 4 : 8;
        const auto count = r.Skip(4) ? r.Read(4) : std::nullopt;
        if (!count)
            return false;
        const std::uint64_t n = std::min<std::uint64_t>(*count, std::uint64_t(r.Left() / width));
        chunks.reserve(size_t(n));
        for (std::uint64_t i = 0; i < n; ++i)
            chunks.push_back(std::int64_t(*r.Read(width)));
    }

    // Samples chunk by chunk, by the sample-to-chunk runs.
    struct Run {
        std::uint64_t firstChunk, samples;
    };
    std::vector<Run> runs;
    {
        BodyReader r(*stsc);
        const auto count = r.Skip(4) ? r.Read(4) : std::nullopt;
        if (!count)
            return false;
        for (std::uint64_t i = 0; i < *count && r.Left() >= 12; ++i) {
            const std::uint64_t first = *r.Read(4);
            const std::uint64_t samples = *r.Read(4);
            r.Skip(4); // sample description
            runs.push_back({first, samples});
        }
    }
    offsets.reserve(sizes.size());
    size_t sample = 0;
    for (size_t run = 0; run < runs.size() && sample < sizes.size(); ++run) {
        const std::uint64_t first = std::max<std::uint64_t>(runs[run].firstChunk, 1);
        const std::uint64_t end = run + 1 < runs.size() ? runs[run + 1].firstChunk : chunks.size() + 1;
        for (std::uint64_t chunk = first; chunk < end && chunk <= chunks.size() && sample < sizes.size();
             ++chunk) {
            std::int64_t at = chunks[chunk - 1];
            for (std::uint64_t k = 0; k < runs[run].samples && sample < sizes.size(); ++k) {
                offsets.push_back(at);
                at += sizes[sample++];
            }
        }
    }
    sizes.resize(offsets.size());

    // Decoding times.
    {
        BodyReader r(*stts);
        const auto count = r.Skip(4) ? r.Read(4) : std::nullopt;
        if (!count)
            return false;
        std::int64_t dts = 0;
        times.reserve(offsets.size());
        for (std::uint64_t i = 0; i < *count && r.Left() >= 8 && times.size() < offsets.size(); ++i) {
            const std::uint64_t n = *r.Read(4);
            const std::int64_t delta = std::int64_t(*r.Read(4));
            for (std::uint64_t k = 0; k < n && times.size() < offsets.size(); ++k) {
                times.push_back(dts);
                dts += delta;
            }
        }
        while (times.size() < offsets.size())
            times.push_back(dts);
    }
    return true;
}

} // namespace

bool CMp4DataTrack::Open(const QString &path, QString &error)
{
    m_durationMs = 0;
    m_hasDataTrack = false;
    m_plainTiming = true;
    m_samples.clear();
    m_next = 0;
    m_window.clear();
    m_windowStart = 0;
    m_fd = platform::OpenRegularFile(path, error);
    const platform::UniqueFd &fd = m_fd;
    if (!fd.IsValid())
        return false;
    struct stat info {
    };
    if (::fstat(fd.Get(), &info) != 0)
        return false;
    const std::int64_t fileSize = info.st_size;
    m_fileSize = fileSize;
    const QString notARecording = QStringLiteral("%1: not a recording (no readable MP4 index)").arg(path);

    // The top-level boxes, to the moov box.
    QByteArray moov;
    for (std::int64_t at = 0; at + 8 <= fileSize;) {
        uchar header[16];
        if (platform::ReadAt(fd.Get(), header, 16, at) < 8)
            break;
        std::int64_t length = qFromBigEndian<quint32>(header);
        const quint32 type = qFromBigEndian<quint32>(header + 4);
        std::int64_t headerSize = 8;
        if (length == 1) {
            length = std::int64_t(qFromBigEndian<quint64>(header + 8));
            headerSize = 16;
        } else if (length == 0) {
            length = fileSize - at;
        }
        if (length < headerSize || length > fileSize - at)
            break;
        if (type == Tag("moov")) {
            if (length - headerSize > kMaxMoov)
                break;
            moov.resize(qsizetype(length - headerSize));
            if (platform::ReadAt(fd.Get(), moov.data(), moov.size(), at + headerSize) != moov.size())
                moov.clear();
            break;
        }
        at += length;
    }
    if (moov.isEmpty()) {
        error = notARecording;
        return false;
    }
    const Box root{reinterpret_cast<const uchar *>(moov.constData()), moov.size(), Tag("moov")};
    std::int64_t movieScale = 0, movieDuration = 0;
    const auto mvhd = Child(root, Tag("mvhd"));
    if (!mvhd || !ReadHeader(*mvhd, movieScale, movieDuration)) {
        error = notARecording;
        return false;
    }

    std::int64_t longestMs = 0;
    for (const Box &trak : Children(root.body, root.size)) {
        if (trak.type != Tag("trak"))
            continue;
        const auto mdia = Child(trak, Tag("mdia"));
        const auto mdhd = mdia ? Child(*mdia, Tag("mdhd")) : std::nullopt;
        std::int64_t scale = 0, duration = 0;
        if (!mdhd || !ReadHeader(*mdhd, scale, duration))
            continue;
        longestMs = std::max(longestMs, Rescale(duration, 1000, scale));
        if (m_hasDataTrack)
            continue;
        const auto minf = Child(*mdia, Tag("minf"));
        const auto stbl = minf ? Child(*minf, Tag("stbl")) : std::nullopt;
        const auto stsd = stbl ? Child(*stbl, Tag("stsd")) : std::nullopt;
        const quint32 format = stsd ? SampleEntryFormat(*stsd) : 0;
        if (format != Tag("tx3g") && format != Tag("text"))
            continue;
        std::vector<std::int64_t> offsets, sizes, times;
        if (scale <= 0 || !BuildSamples(*stbl, fileSize, offsets, sizes, times))
            continue;
        m_hasDataTrack = true;

        // One edit from the start of the track may end it early; any other
        // edit list moves the times by rules of the demuxer's own, which this
        // reader leaves to it.
        const std::vector<Edit> edits = ReadEdits(trak);
        std::int64_t last = LLONG_MAX;
        if (edits.size() == 1 && edits[0].mediaTime == 0) {
            if (edits[0].duration > 0)
                last = Rescale(edits[0].duration, scale, movieScale);
        } else if (!edits.empty()) {
            m_plainTiming = false;
        }
        m_samples.reserve(offsets.size());
        for (size_t i = 0; i < offsets.size(); ++i) {
            if (times[i] >= last)
                continue;
            const std::int64_t ms = Rescale(times[i], 1000, scale);
            m_samples.push_back({offsets[i], sizes[i], int(std::clamp<std::int64_t>(ms, 0, INT_MAX))});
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

void CMp4DataTrack::Prefetch() const
{
    // Ask the kernel for every line's bytes at once, so the reads find them
    // cached instead of waiting for the disk one by one. Neighbouring samples
    // (a recorder stores a second's lines together) share one request.
    constexpr std::int64_t kGap = 4096;
    std::int64_t begin = -1, end = -1;
    for (const Sample &s : m_samples) {
        if (s.size <= 0 || s.offset < 0 || s.size > m_fileSize - s.offset)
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

const char *CMp4DataTrack::Bytes(size_t sample, std::int64_t count)
{
    const std::int64_t offset = m_samples[sample].offset;
    if (offset < m_windowStart || offset + count > m_windowStart + m_window.size()) {
        // The lines of a second lie one after the other in a chunk: one read
        // takes the whole run of samples that follow each other in the file.
        constexpr std::int64_t kMaxWindow = 256 * 1024;
        std::int64_t end = offset + count;
        for (size_t i = sample + 1;
             i < m_samples.size() && m_samples[i].offset == end && end - offset < kMaxWindow; ++i)
            end += std::min<std::int64_t>(m_samples[i].size, kMaxWindow);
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
    while (m_fd.IsValid() && m_next < m_samples.size()) {
        const Sample s = m_samples[m_next++];
        if (s.offset < 0 || s.size < 0 || s.size > m_fileSize - s.offset)
            return CDataTrackReader::kFailed;
        if (s.size == 0)
            continue; // padding the muxer inserted
        if (s.size < 2)
            return CDataTrackReader::kFailed;
        const qint64 want = std::min<qint64>(s.size, 2 + CDataTrackReader::kMaxLine);
        const char *buffer = Bytes(m_next - 1, want);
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
