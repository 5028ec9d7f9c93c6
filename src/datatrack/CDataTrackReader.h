#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace datatrack
{

// Reads the data track of a recording (the timed text track whose samples are
// the data lines) sample by sample, by the track's index entries (offset and
// size), never by demuxing the whole file.
//
// Each sample of the track is a 2-byte big-endian length and that many bytes
// of line (the tx3g sample layout); anything after the line in the sample is
// ignored. Samples of length 0 are padding and are skipped.
class CDataTrackReader
{
public:
    // Results of ReadLine.
    enum Result : int {
        kLine = 0,        // one line was read
        kEndOfTrack = 38, // no line after the last one
        kFailed = -1,     // this sample could not be read; the next call moves on
    };

    // Longest line handed out; the rest of a longer sample is dropped.
    static constexpr int kMaxLine = 1023;

    CDataTrackReader();
    ~CDataTrackReader();
    CDataTrackReader(const CDataTrackReader &) = delete;
    CDataTrackReader &operator=(const CDataTrackReader &) = delete;

    // Opens the file and finds its data track. False when the file cannot be
    // read as a recording or has no data track. Samples that lie outside the
    // file do not fail the open; each fails when it is read.
    bool Open(const QString &path);
    void Close();
    bool IsOpen() const;

    // Number of samples in the data track's index (padding included).
    int SampleCount() const;
    // Index of the sample the next ReadLine looks at; SampleCount() at the end.
    // Every ReadLine that does not report kEndOfTrack moves it on by at least
    // one, so a reading loop ends after at most SampleCount() + 1 calls.
    int NextSample() const;

    // Reads the next sample: its bytes (at most 1023, binary-safe) and its
    // media time in ms from the start of the recording (clamped at 0).
    // line and timeMs are only written for kLine.
    int ReadLine(QByteArray &line, int &timeMs);

    // Starts reading again from the first sample.
    void Rewind();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace datatrack
