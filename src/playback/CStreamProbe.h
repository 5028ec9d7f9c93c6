#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace playback
{

// What a recording file offers, read from its container header (no decoding,
// no stream-info probing), and the checks that turn a damaged file away
// before a pipeline is built for it.
class CStreamProbe
{
public:
    // Kinds of the first audio stream.
    enum class Audio {
        None, // no audio stream, or one nothing here can play
        Aac,  // needs the AAC decoder
        Pcm,  // raw samples; no decoder
    };

    struct Layout {
        QString demuxer;                     // GStreamer demuxer for the container
        std::vector<QString> videoCaps;      // per video stream, in track order: caps a decoder must accept
        std::vector<double> videoPixelRates; // per video stream: pixels a second, 0 when unknown
        Audio audio = Audio::None;
        bool hasDataTrack = false; // a timed text or data stream is present
        int64_t durationNs = 0;    // from the header; 0 when unknown
    };

    // Reads the header of the file at path. False, with error set, when the
    // file is not a recording we can play: unreadable, no known container, no
    // index (moov never written), samples that lie beyond the end of the file,
    // or a video stream of a codec that has no caps mapping here.
    static bool Probe(const QString &path, Layout &layout, QString &error);
};

} // namespace playback
