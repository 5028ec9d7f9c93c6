/*
 * Reads a recording's data track through the demuxer: the probe supplies the duration, the reader
 * the lines, and the parser turns them into the track and fixes in Collected.
 */
#include "support/TrackSource.h"

#include "support/RecordingProbe.h"

#include "drivingdata/CV900Parser.h"
#include "datatrack/CDataTrackReader.h"

namespace cli
{

QString CollectTrack(const QString &path, bool pulse, Collected &c)
{
    RecordingFacts facts;
    QString error;
    if (!ProbeRecording(path, facts, error))
        return error;
    // Checked first because the collector is given this duration.
    if (facts.durationMs <= 0)
        return QStringLiteral("%1: the recording has no duration").arg(path);
    datatrack::CDataTrackReader reader;
    if (!reader.Open(path))
        return QStringLiteral("%1: no data track").arg(path);
    drivingdata::CV900Parser parser;
    parser.SetPulseSwitch(pulse ? 1 : 0);
    c.durationMs = facts.durationMs;
    c.track = datatrack::CDataTrackCollector::Collect(parser, reader, facts.durationMs, &c.fixes);
    // Runs after the track is filled, since the index is built from its speeds.
    c.IndexReadings();
    return {};
}

int HandOverTrack(const QStringList &)
{
    return -1; // this is the program with the demuxer
}

} // namespace cli
