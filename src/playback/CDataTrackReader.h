#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace playback {

// Reads the data track of a recording (the timed text track whose samples are
// the data lines) sample by sample, by the track's index entries (offset and
// size), never by demuxing the whole file.
class CDataTrackReader {
public:
    // Results of ReadLine.
    enum Result : int {
        kLine = 0,        // one line was read
        kEndOfTrack = 38, // no line after the last one
        kFailed = -1,     // this sample could not be read; the next call moves on
    };

    CDataTrackReader();
    ~CDataTrackReader();
    CDataTrackReader(const CDataTrackReader &) = delete;
    CDataTrackReader &operator=(const CDataTrackReader &) = delete;

    // Opens the file and finds its data track. False when the file cannot be
    // read as a recording or has no data track.
    bool Open(const QString &path);
    void Close();
    bool IsOpen() const;

    // Number of samples in the data track's index.
    int SampleCount() const;

    // Reads the next sample: its bytes (at most 1023, binary-safe) and its
    // media time in ms from the start of the recording (clamped at 0).
    int ReadLine(QByteArray &line, int &timeMs);

    // Starts reading again from the first sample.
    void Rewind();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace playback
