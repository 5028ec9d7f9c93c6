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
    // The output path was refused before anything was read; outputExists
    // when only because a file is there already.
    bool outputRefused = false;
    bool outputExists = false;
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
// sample and copied into a new MP4. The cut file and the reference are only
// read, and only when they are regular files.
//
// The copy is written beside `outPath` and renamed onto it when whole (see
// platform::CSafeOutputFile): `outPath` may not be the cut file or the
// reference, nor anything but a new name or a regular file, and a failure
// leaves whatever was at `outPath` as it was.
class CRecordingRepair
{
public:
    // Called now and then with the share done (0 to 1); false cancels.
    using Progress = std::function<bool(double done)>;

    enum class Output {
        NewFile, // a file already at the output path is refused
        Replace, // a regular file at the output path is replaced
    };

    explicit CRecordingRepair(Output output = Output::NewFile) : m_output(output) {}

    RepairReport Rebuild(const QString &cutPath, const QString &referencePath, const QString &outPath,
                         const Progress &progress = {});

private:
    Output m_output;
};

} // namespace recordings
