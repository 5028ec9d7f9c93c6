#pragma once

#include "SampleDataLines.h"
#include "SampleScene.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace samples
{

enum class AudioKind { Aac, Pcm, None };
enum class VideoCodec { H264, H265 };

// What goes into one recording file.
struct SampleFilePlan {
    std::vector<Channel> channels; // one video track each, in this order
    AudioKind audio = AudioKind::Aac;
    VideoCodec codec = VideoCodec::H264;
    int width = 640;
    int height = 360;
    int fps = 30;
    int seconds = 10;
    int bitrateKbps = 0;                    // 0: constant quality
    QDateTime clockStart;                   // recorder's clock (local time) at media time 0
    std::vector<DataLine> lines;            // the data track
    std::function<double(int ms)> speedKmh; // the car's speed, drawn into the pictures
    // Power lost at this media time: the file ends in the middle of the first
    // sample written from then on, with no index (as a recorder leaves it).
    // Negative: the file is finished.
    int cutAtMs = -1;
};

// Writes one recording: H.264 or H.265 video tracks (libx264, libx265), AAC or 16-bit PCM audio
// and the tx3g data track, muxed by libavformat. AAC files are ISO MP4; PCM
// files use the QuickTime flavour of the same boxes (ISO MP4 has no sample
// entry for 16-bit PCM in this FFmpeg). The moov box comes last, as a
// recorder writes it when it closes the file; a file cut by power loss has
// its media up to the cut and no moov box at all.
class SampleRecordingWriter
{
public:
    bool Write(const QString &path, const SampleFilePlan &plan, QString &error);
};

} // namespace samples
