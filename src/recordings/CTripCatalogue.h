#pragma once

#include "drivingdata/CTripMeter.h"
#include "recordings/CRecordName.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// One recording of a trip.
struct TripRecording {
    QString path;                // the front (or only) file
    QDateTime start;             // the recorder's clock from its name (as UTC: the clock has no zone)
    std::int64_t durationMs = 0; // from the file; 0 when it could not say
    QDateTime End() const { return start.addMSecs(durationMs); }
};

// The recordings of one drive: same kind, each starting no more than the gap
// after the one before it ended.
struct Trip {
    RecordingKind kind = RecordingKind::Normal;
    QList<TripRecording> recordings; // in the order of their clocks
    QStringList events;              // event recordings within a normal trip's time, in time order

    QDateTime Start() const { return recordings.front().start; }
    // The latest end of its recordings.
    QDateTime End() const;
    // First picture to last.
    std::int64_t DurationMs() const { return Start().msecsTo(End()); }
    // Where recording i starts on the trip's one clock.
    std::int64_t OffsetMsOf(int i) const { return Start().msecsTo(recordings.at(i).start); }
};

// The catalogue's recordings grouped into trips. What it needs besides the
// names is each recording's duration, asked of `DurationOf` once a
// recording; the figures of a trip (from its data track) are measured when
// first asked and kept.
class CTripCatalogue
{
public:
    static constexpr int kDefaultGapSeconds = 60;
    // A recording's duration in ms; 0 or less when the file does not say.
    using DurationOf = std::function<std::int64_t(const QString &path)>;
    using Measure = std::function<drivingdata::TripFigures(const Trip &trip)>;

    // Groups `paths` (front files, in any order) by the clocks their names
    // give through `pattern` (which needs a time field). A recording whose
    // name gives no clock joins no trip. Trips come in the order of their
    // starts, kinds mixed.
    void Build(const QStringList &paths, CRecordName pattern, const DurationOf &durationOf,
               int gapSeconds = kDefaultGapSeconds);

    const QList<Trip> &Trips() const { return m_trips; }
    // The trip that holds `path` as one of its recordings, or -1.
    int TripOf(const QString &path) const;
    // The recordings whose names give no clock.
    const QStringList &Unplaced() const { return m_unplaced; }

    // The trip's figures, measured on the first call.
    const drivingdata::TripFigures &Figures(int trip, const Measure &measure);

private:
    void AttachEvents();

    QList<Trip> m_trips;
    QList<std::optional<drivingdata::TripFigures>> m_figures;
    QStringList m_unplaced;
};

// The recorder's clock a name gives through `pattern` (its date and time
// fields), as UTC; invalid when the fields do not make one.
QDateTime RecorderClock(const CRecordName &pattern);
