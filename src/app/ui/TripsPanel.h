#pragma once

#include "recordings/CTripCatalogue.h"

#include <QList>
#include <QStringList>

namespace controls
{
class CSkinListCtrl;
}

namespace skin
{
class CSkinDialog;
}

namespace app
{

// The main window's list of drives, "trip_list": one row a normal trip of
// the listed recordings (its start, duration, distance, top speed, jolts and
// event recordings). The trips are made and measured when the list is first
// shown after the recordings changed, not before: that reads every
// recording's index and data track.
class TripsPanel
{
public:
    explicit TripsPanel(skin::CSkinDialog &window);

    // The listed recordings changed: the trips are made anew when next shown.
    void Invalidate() { m_built = m_made = false; }
    // Makes and lists the trips of `catalogue` unless they are made already.
    void Fill(const QStringList &catalogue, const CRecordName &pattern, int gapSeconds, bool mph);

    // The front files of the recordings after `path` in its trip, in order
    // (the trips made first when they are not); none when it is the last.
    QStringList FollowingInTrip(const QString &path, const QStringList &catalogue, const CRecordName &pattern,
                                int gapSeconds);

    // The front files of the trip a row shows, in order; none for no row.
    QStringList RecordingsOfRow(int row) const;
    const CTripCatalogue &Trips() const { return m_trips; }

private:
    controls::CSkinListCtrl *List() const;

    skin::CSkinDialog &m_window;
    // Makes the trips (their durations read) unless they are made already.
    void Build(const QStringList &catalogue, const CRecordName &pattern, int gapSeconds);

    CTripCatalogue m_trips;
    bool m_built = false; // the trips are made
    bool m_made = false;  // and listed
    bool m_setUp = false;
};

} // namespace app
