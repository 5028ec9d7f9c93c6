#pragma once

#include "drivingdata/CGSensorItem.h"
#include "drivingdata/CGps.h"
#include "drivingdata/CSpeedItem.h"

#include <QDateTime>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace exporting
{

// One camera's pictures: a file and which of its video tracks.
struct VideoSource {
    QString file;
    int videoIndex = 0;
};

struct VideoRequest {
    VideoSource front;               // the full picture, and the sound
    std::optional<VideoSource> rear; // the inset
    std::int64_t fromMs = 0;         // a key frame of the front pictures
    std::int64_t toMs = 0;
    QSize size{1280, 720};        // 1280 x 720 or 1920 x 1080
    QDateTime recorderClock;      // at media time 0
    double gpsMinusRecorderS = 0; // the recorder clock's error against GPS time
    std::vector<drivingdata::CGSensorItem> samples;
    std::vector<drivingdata::CGps> fixes; // valid fixes
    std::vector<drivingdata::CSpeedItem> speeds;
    bool mph = false;
};

// Writes the video anyone can play: H.264 (libx264, yuv420p) and AAC in an
// MP4 whose index comes first (faststart), the front picture with the rear as
// an inset and the telemetry drawn in, the front recording's sound. Decoding,
// drawing and encoding run frame by frame, so memory does not grow with the
// length.
class CVideoWriter
{
public:
    // The media time of the front pictures written so far and the length (ms); false cancels.
    using Progress = std::function<bool(std::int64_t doneMs, std::int64_t totalMs)>;

    // The encoder's preset; the benchmark compares against the same one.
    static constexpr const char *kPreset = "veryfast";

    static constexpr const char *kCrf = "23";

    bool Write(const VideoRequest &request, const QString &outPath, const Progress &progress, QString &error);
    bool Cancelled() const { return m_cancelled; }
    // How the last video was encoded, for the processing log: "libx264
    // preset veryfast crf 23, 1280x720, 30 fps, key frame every 60; AAC 128 kb/s".
    const QString &Settings() const { return m_settings; }

private:
    bool m_cancelled = false;
    QString m_settings;
};

} // namespace exporting
