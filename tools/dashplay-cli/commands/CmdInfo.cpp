#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"
#include "support/RecordingProbe.h"

#include "datatrack/CDataTrackReader.h"
#include "playback/CMediaEngine.h"
#include "playback/IRenderTarget.h"
#include "recordings/repair/CMp4TopLevel.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace cli
{

namespace
{

// Where the pictures of the trial open go: nowhere.
class CDiscardingTarget : public playback::IRenderTarget
{
public:
    void SetFit(Fit) override {}
    void ShowFrame(const QImage &) override {}
};

} // namespace

int cmdInfo(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("info"), {QStringLiteral("info FILE")},
        QStringLiteral("Describes a recording as one JSON object: duration_ms, video_streams, "
                       "audio, data_lines (as the player reads them) and components (whether "
                       "the player's media components are installed). A recording the player cannot play "
                       "is reported with the reason the media libraries gave."));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    if (line.Positional().size() != 1)
        return line.UsageError(QStringLiteral("one FILE"));
    const QString &path = line.Positional().front();

    RecordingFacts facts;
    QString error;
    if (!ProbeRecording(path, facts, error)) {
        if (recordings::IsCutShort(path))
            return fail(
                QStringLiteral("info: %1: cut short: the media is there but its index (the moov box) was "
                               "never written, as when the power fails while recording; "
                               "dashplay-cli repair rebuilds a playable copy")
                    .arg(path));
        return fail(QStringLiteral("info: %1").arg(error));
    }

    // Counted the way the player reads them: lines only, padding skipped.
    int lines = 0;
    datatrack::CDataTrackReader reader;
    if (reader.Open(path)) {
        QByteArray line;
        int timeMs = 0;
        for (int r; (r = reader.ReadLine(line, timeMs)) != datatrack::CDataTrackReader::kEndOfTrack;)
            if (r == datatrack::CDataTrackReader::kLine)
                ++lines;
    }

    // Opened as the player opens it, up to its first pictures: a file whose
    // header reads but whose pictures do not decode fails here, with the
    // reason the libraries gave.
    // Nothing the tool does may make a sound.
    qputenv("GST_AUDIO_SINK_OVERRIDE", "fakeaudiosink");
    CDiscardingTarget pictures;
    playback::CMediaEngine engine;
    engine.Attach(facts.videoStreams > 1 ? 2 : 1, &pictures, &pictures);
    const int components = engine.CheckComponents();
    if (components == 1 && engine.Open(path) != 1)
        return fail(QStringLiteral("info: %1: cannot be played: %2").arg(path, engine.OpenError()));
    engine.Close();

    QJsonObject o;
    o.insert(QStringLiteral("duration_ms"), double(facts.durationMs));
    o.insert(QStringLiteral("video_streams"), facts.videoStreams);
    o.insert(QStringLiteral("audio"), facts.audio);
    o.insert(QStringLiteral("data_lines"), lines);
    o.insert(QStringLiteral("components"), components);
    out(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    return 0;
}

} // namespace cli
