#pragma once

#include "SampleDataLines.h"
#include "SampleRecordingWriter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace samples
{

enum class Layout {
    Separate, // a front file and a rear file per recording
    Dual,     // one file with the front and the rear video track
    Single,   // one file, front camera only
};

// A run of recordings as the recorder leaves them on a card: one after the
// other along the drive, named by the recorder's clock.
struct SampleRunOptions {
    QString outDir;
    int seconds = 10;
    int files = 1;
    Layout layout = Layout::Separate;
    AudioKind audio = AudioKind::Aac;
    VideoCodec codec = VideoCodec::H264;
    int width = 640;
    int height = 360;
    int fps = 30;
    RecordingKind kind = RecordingKind::Normal;
    QDateTime start; // recorder's clock, local time; invalid: the drive's own time
    QString route;   // a GPX file; empty: the built-in drive
    bool pulse = false;
    bool gps = true;
    int bitrateKbps = 0;
    double cutAt = -1;    // seconds into the last recording when the power is lost
    bool replace = false; // recordings of the same name already there are replaced
};

// make-sample's options: name, the value's name (none for a flag) and what it does.
struct SampleOptionInfo {
    const char *name;
    const char *valueName;
    const char *description;
};
const std::vector<SampleOptionInfo> &SampleRunOptionInfo();

// Reads make-sample's arguments (OUTDIR and options). Returns an empty text
// on success, else what was wrong.
QString ParseSampleRunOptions(const QStringList &args, SampleRunOptions &options);

class SampleRun
{
public:
    explicit SampleRun(SampleRunOptions options);

    // Writes every file of the run into outDir (made if missing), front before
    // rear; written is called with each path once it is complete. Returns
    // false and fills error (naming the file) on the first failure.
    bool Write(const std::function<void(const QString &path)> &written, QString &error);

private:
    SampleRunOptions m_options;
};

// Parses args as make-sample does and writes the run. The paths written,
// front first; false with error on failure.
bool MakeSampleRun(const QStringList &args, QStringList &written, QString &error);

} // namespace samples
