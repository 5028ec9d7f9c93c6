/*
 * Groups recordings into trips by the clock in their names, then links event recordings to the
 * normal trips they start in. Build replaces all earlier results: it sorts the recordings that
 * have a clock, extends or opens a trip for each, and attaches events last, once the trips' ends
 * are final. Figures are measured later, on request, and kept by trip index until the next Build.
 */
#include "recordings/CTripCatalogue.h"

#include <QDate>
#include <QTime>

#include <algorithm>

QDateTime Trip::End() const
{
    // Needs at least one recording. The last to start need not be the last to end, so all ends are
    // compared.
    QDateTime end = recordings.front().End();
    for (const TripRecording &r : recordings)
        end = std::max(end, r.End());
    return end;
}

QDateTime RecorderClock(const CRecordName &pattern)
{
    const QDate date = QDate::fromString(pattern.GetYear() + QLatin1Char('-') + pattern.GetMonth() +
                                             QLatin1Char('-') + pattern.GetDay(),
                                         Qt::ISODate);
    const QString timeText = pattern.GetTime();
    // Five characters are HH:mm, from a four-digit field; an empty text gives an invalid time.
    const QTime time = QTime::fromString(timeText, timeText.size() == 5 ? QStringLiteral("HH:mm")
                                                                        : QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

namespace
{

struct Placed {
    RecordingKind kind;
    TripRecording recording;
};

} // namespace

void CTripCatalogue::Build(const QStringList &paths, CRecordName pattern, const DurationOf &durationOf,
                           int gapSeconds)
{
    m_trips.clear();
    m_figures.clear();
    m_unplaced.clear();
    QList<Placed> placed;
    for (const QString &path : paths) {
        pattern.SetPath(path);
        const QDateTime start = RecorderClock(pattern);
        if (!start.isValid()) {
            m_unplaced << path;
            continue;
        }
        // The markers are matched in upper case, as the lists match them.
        CRecordName upper = pattern;
        upper.SetPath(path.toUpper());
        // A negative duration counts as 0, so no recording ends before it starts.
        placed.append({upper.GetKind(), {path, start, std::max<std::int64_t>(durationOf(path), 0)}});
    }
    // Grouping looks only at the latest trip of a kind, so it depends on this order.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed &a, const Placed &b) { return a.recording.start < b.recording.start; });

    const std::int64_t gapMs = std::int64_t(gapSeconds) * 1000;
    for (const Placed &p : std::as_const(placed)) {
        // The open trip of the same kind is the latest one of that kind.
        auto open =
            std::find_if(m_trips.rbegin(), m_trips.rend(), [&p](const Trip &t) { return t.kind == p.kind; });
        // With a 60 s gap, a trip ending at 10:05:00 takes a start at 10:06:00 but not 10:06:01;
        // an overlap gives a negative distance and joins.
        if (open != m_trips.rend() && open->End().msecsTo(p.recording.start) <= gapMs)
            open->recordings.append(p.recording);
        else
            m_trips.append(Trip{p.kind, {p.recording}, {}});
    }
    m_figures.resize(m_trips.size());
    AttachEvents();
}

void CTripCatalogue::AttachEvents()
{
    for (const Trip &e : std::as_const(m_trips)) {
        if (e.kind != RecordingKind::Event)
            continue;
        // Only the event's start counts, and both ends of the normal trip are included.
        for (const TripRecording &r : e.recordings)
            for (Trip &t : m_trips)
                if (t.kind == RecordingKind::Normal && r.start >= t.Start() && r.start <= t.End())
                    t.events << r.path;
    }
}

int CTripCatalogue::TripOf(const QString &path) const
{
    for (int i = 0; i < m_trips.size(); ++i)
        for (const TripRecording &r : m_trips.at(i).recordings)
            if (r.path == path)
                return i;
    return -1;
}

const drivingdata::TripFigures &CTripCatalogue::Figures(int trip, const Measure &measure)
{
    // The index must be one of the current trips.
    std::optional<drivingdata::TripFigures> &kept = m_figures[trip];
    if (!kept)
        kept = measure(m_trips.at(trip));
    return *kept;
}
