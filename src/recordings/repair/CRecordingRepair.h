#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace recordings
{

// What one track of a rebuilt recording got back.
struct RepairedTrack {
    QString kind;    // "video", "audio" or "data"
    QString codec;   // "h264", "aac", "pcm" or "lines"
    int samples = 0; // pictures, sound frames (PCM: pieces), data lines
    double seconds = 0;
    qint64 bytes = 0;
};

struct RepairReport {
    bool ok = false;
    bool cancelled = false;
    QString error; // for the user, when not ok
    std::vector<RepairedTrack> tracks;
    qint64 mediaBytes = 0;    // media data of the cut-short file
    qint64 unplacedBytes = 0; // bytes inside it that fit no sample (damage)
    qint64 tailBytes = 0;     // the incomplete sample the power loss cut
    int gaps = 0;             // damaged places walked over
};

// Rebuilds a playable copy of a recording that power loss cut short (its
// media written, its index missing) from a finished recording of the same
// camera: the reference teaches the tracks, codec settings and the
// recorder's chunk pattern; the cut file's media data is walked sample by
// sample and copied into a new MP4. The cut file is only read.
class CRecordingRepair
{
public:
    // Called now and then with the share done (0 to 1); false cancels.
    using Progress = std::function<bool(double done)>;

    RepairReport Rebuild(const QString &cutPath, const QString &referencePath, const QString &outPath,
                         const Progress &progress = {});
};

} // namespace recordings
