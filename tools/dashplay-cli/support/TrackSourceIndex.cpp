/*
 * Reads a recording's data track from the file's index, without the demuxer. HandOverTrack decides
 * whether the files can be read here at all, so it belongs before CollectTrack; otherwise the
 * process is replaced by the media helper.
 */
#include "support/TrackSource.h"

#include "support/HelperProgram.h"

#include "drivingdata/CV900Parser.h"
#include "datatrack/CMp4DataTrack.h"

#include <QCoreApplication>
#include <QFile>

#include <vector>

namespace cli
{

QString CollectTrack(const QString &path, bool pulse, Collected &c)
{
    datatrack::CMp4DataTrack track;
    QString error;
    if (!track.Open(path, error))
        return error;
    if (track.DurationMs() <= 0)
        return QStringLiteral("%1: the recording has no duration").arg(path);
    if (!track.HasDataTrack())
        return QStringLiteral("%1: no data track").arg(path);
    drivingdata::CV900Parser parser;
    parser.SetPulseSwitch(pulse ? 1 : 0);
    c.durationMs = track.DurationMs();
    c.track = datatrack::CDataTrackCollector::Collect(
        parser, [&track](QByteArray &line, int &timeMs) { return track.ReadLine(line, timeMs); },
        c.durationMs, &c.fixes);
    c.IndexReadings();
    return {};
}

int HandOverTrack(const QStringList &paths)
{
    bool plain = true;
    for (const QString &path : paths) {
        datatrack::CMp4DataTrack track;
        QString error;
        // A file that does not open counts as plain, so CollectTrack can report its reason here.
        // After the first file without plain timing, the rest are not opened.
        plain = plain && (!track.Open(path, error) || track.PlainTiming());
    }
    if (plain)
        return -1;
    // The demuxer's edit-list rules are the demuxer's: the whole command
    // goes to the program that links it.
    std::vector<QByteArray> words;
    for (const QString &a : QCoreApplication::arguments())
        words.push_back(QFile::encodeName(a));
    // These pointers borrow the bytes held in words, which must stay alive and unchanged until the
    // helper starts. execv needs the closing null.
    std::vector<char *> argv;
    for (QByteArray &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return RunHelper(Helper::Media, argv.data());
}

} // namespace cli
