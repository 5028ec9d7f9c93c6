/*
 * Joins the recordings of a trip into one data track and finds trips in a folder. FindTrips scans
 * the folder and builds the catalogue; CollectTrip reads each recording with CollectTrack and
 * appends it at its offset; FollowingInTrip searches the catalogue of a recording's own folder.
 */
#include "support/TripSource.h"

#include "datatrack/IndexDuration.h"
#include "recordings/CSortStringArray.h"
#include "recordings/FolderScan.h"
#include "recordings/NamePatternTexts.h"

#include <QFileInfo>

namespace cli
{

namespace
{

// Moves one recording's track to where it starts in the trip and appends it.
void Append(Collected &trip, Collected &&part, std::int32_t offsetMs)
{
    // Only the tag moves to the trip's clock: in a recording that starts 60000 ms into the trip,
    // tag 500 becomes 60500.
    for (auto &s : part.track.samples) {
        s.tag += offsetMs;
        trip.track.samples.push_back(s);
    }
    for (auto &p : part.track.route) {
        p.tag += offsetMs;
        trip.track.route.push_back(p);
    }
    for (auto &r : part.track.speeds) {
        r.tag += offsetMs;
        trip.track.speeds.push_back(r);
    }
    for (auto &f : part.fixes) {
        f.tag += offsetMs;
        trip.fixes.append(f);
    }
    // Counts add up, while lastFix is that of the recording appended last.
    trip.track.lines += part.track.lines;
    trip.track.failures += part.track.failures;
    trip.track.lastFix = part.track.lastFix;
}

} // namespace

bool FindTrips(const QString &dir, int gapSeconds, CTripCatalogue &trips, QString &error)
{
    if (!QFileInfo(dir).isDir()) {
        error = QStringLiteral("not a folder: %1").arg(dir);
        return false;
    }
    const CRecordName pattern = RecorderNamePattern();
    CSortStringArray catalogue;
    ScanFolder(dir, QStringLiteral("MP4"), pattern, catalogue);
    trips.Build(catalogue, pattern, datatrack::IndexDurationMs, gapSeconds);
    return true;
}

Collected CollectTrip(const Trip &trip, bool pulse, QStringList &problems)
{
    Collected whole;
    for (int i = 0; i < trip.recordings.size(); ++i) {
        Collected part;
        if (const QString problem = CollectTrack(trip.recordings.at(i).path, pulse, part);
            !problem.isEmpty()) {
            problems << problem;
            // Offsets come from the position in the trip, so skipping a recording does not shift
            // the later ones.
            continue;
        }
        Append(whole, std::move(part), std::int32_t(trip.OffsetMsOf(i)));
    }
    whole.durationMs = trip.DurationMs();
    // Rebuilt for the whole trip, because each part's index is keyed by tags from before the move.
    whole.IndexReadings();
    return whole;
}

QStringList FollowingInTrip(const QString &recording, int gapSeconds)
{
    CTripCatalogue catalogue;
    QString ignored;
    if (!FindTrips(QFileInfo(recording).absolutePath(), gapSeconds, catalogue, ignored))
        return {};
    // Canonical paths let a recording reached through a link or a relative path match its
    // catalogue entry.
    const QString wanted = QFileInfo(recording).canonicalFilePath();
    for (const Trip &trip : catalogue.Trips())
        for (int i = 0; i < trip.recordings.size(); ++i)
            if (QFileInfo(trip.recordings.at(i).path).canonicalFilePath() == wanted) {
                QStringList following;
                for (int k = i + 1; k < trip.recordings.size(); ++k)
                    following << trip.recordings.at(k).path;
                return following;
            }
    return {};
}

bool ReadGap(const QString &text, int &seconds)
{
    bool ok = false;
    // Base 10 refuses "0x10". seconds is overwritten even on failure, so the caller must test the
    // result.
    seconds = text.toInt(&ok, 10);
    return ok && seconds >= 0;
}

} // namespace cli
