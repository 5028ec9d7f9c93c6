#pragma once

#include "mp4/CSampleTable.h"
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QString>

#include <climits>
#include <cstdint>

namespace datatrack
{

// The data track of a recording read straight from its moov box and its
// samples (no demuxer, no codec library): what a command-line reader of the
// data track needs and nothing more, so it starts in a few milliseconds.
// Lines come out as CDataTrackReader hands them out (same result codes, same
// limits); times are the decoding times of the time-to-sample table, cut
// where a single edit from the start of the track ends, as the demuxer has
// them. Other edit lists shift times by the demuxer's own rules: PlainTiming()
// is false then and the times are not to be used. Memory stays the size of
// the index whatever its tables claim: samples are walked, not listed.
class CMp4DataTrack
{
public:
    // Opens the recording at path and reads its index. False with error
    // ("PATH ...") when it is no file or has no readable moov box.
    bool Open(const QString &path, QString &error);

    // The next line, as CDataTrackReader::ReadLine: kLine (0), kEndOfTrack
    // (38) or kFailed (-1, the next call moves on).
    int ReadLine(QByteArray &line, int &timeMs);

    // Whether the recording has a data track: the first track whose sample
    // entry is "tx3g" or "text".
    bool HasDataTrack() const { return m_hasDataTrack; }
    // False when the data track's edit list does more than end it early.
    bool PlainTiming() const { return m_plainTiming; }
    // The movie's duration in ms (the movie header's, else the longest
    // track's); 0 when neither says.
    std::int64_t DurationMs() const { return m_durationMs; }

private:
    struct Sample {
        std::int64_t offset = 0;
        std::int64_t size = 0;
        int timeMs = 0; // from the start of the recording, clamped at 0
    };
    // The walk's next sample the edit keeps.
    bool NextSample(mp4::CSampleTable &table, Sample &sample) const;
    bool InFile(const Sample &sample) const;
    void Prefetch() const;
    // The first count bytes of a sample (the one m_table just handed out),
    // read through a window; none when the file ends first.
    const char *Bytes(const Sample &sample, std::int64_t count);

    platform::UniqueFd m_fd;
    std::int64_t m_fileSize = 0;
    QByteArray m_window;
    std::int64_t m_windowStart = 0;
    std::int64_t m_durationMs = 0;
    bool m_hasDataTrack = false;
    bool m_plainTiming = true;
    QByteArray m_moov;                  // the index; m_table walks it
    mp4::CSampleTable m_table;          // the data track's samples, at the next one
    std::int64_t m_endTime = LLONG_MAX; // samples from here on are cut (track time scale)
    std::int64_t m_timescale = 0;
};

} // namespace datatrack
