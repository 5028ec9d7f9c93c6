#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"
#include "support/RecordingProbe.h"

#include "playback/CDataTrackReader.h"
#include "playback/CMediaEngine.h"
#include "recordings/repair/CMp4TopLevel.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace cli
{

int cmdInfo(const QStringList &args)
{
    CommandLine line(QStringLiteral("info"), {QStringLiteral("info FILE")},
                     QStringLiteral("Describes a recording as one JSON object: duration_ms, video_streams, "
                                    "audio, data_lines (as the player reads them) and components (whether "
                                    "the player's media components are installed)."));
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
    playback::CDataTrackReader reader;
    if (reader.Open(path)) {
        QByteArray line;
        int timeMs = 0;
        for (int r; (r = reader.ReadLine(line, timeMs)) != playback::CDataTrackReader::kEndOfTrack;)
            if (r == playback::CDataTrackReader::kLine)
                ++lines;
    }

    playback::CMediaEngine engine;
    engine.Attach(1, nullptr, nullptr);

    QJsonObject o;
    o.insert(QStringLiteral("duration_ms"), double(facts.durationMs));
    o.insert(QStringLiteral("video_streams"), facts.videoStreams);
    o.insert(QStringLiteral("audio"), facts.audio);
    o.insert(QStringLiteral("data_lines"), lines);
    o.insert(QStringLiteral("components"), engine.CheckComponents());
    out(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    return 0;
}

} // namespace cli
