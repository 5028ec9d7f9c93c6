/*
 * Works in two lazy stages: Build groups the recordings into trips, then Fill measures them and
 * writes the rows. FollowingInTrip needs only the first stage and so measures nothing. Each stage
 * runs once until Invalidate(), whatever catalogue later calls pass.
 */
#include "app/ui/TripsPanel.h"

#include "app/TripRows.h"
#include "app/ui/ListLooks.h"
#include "controls/CSkinListCtrl.h"
#include "datatrack/IndexDuration.h"
#include "export/TripMeasure.h"
#include "skin/dialogs/CSkinDialog.h"

#include <QApplication>
#include <QGuiApplication>

namespace app
{

TripsPanel::TripsPanel(skin::CSkinDialog &window) : m_window(window) {}

controls::CSkinListCtrl *TripsPanel::List() const
{
    return m_window.GetControlAs<controls::CSkinListCtrl>(skin::kKindListCtrl, QStringLiteral("trip_list"));
}

void TripsPanel::Fill(const QStringList &catalogue, const CRecordName &pattern, int gapSeconds, bool mph)
{
    controls::CSkinListCtrl *list = List();
    // Once the list is made, a different mph or gapSeconds has no effect before Invalidate().
    if (!list || m_made)
        return;
    if (!m_setUp) {
        ApplyListLooks(*list);
        m_setUp = true;
    }
    // Qt stacks override cursors, so no path from here to the restore may return early, or the
    // wait cursor would stay.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    list->DeleteAllRows();
    Build(catalogue, pattern, gapSeconds);
    for (int i = 0; i < m_trips.Trips().size(); ++i) {
        const Trip &trip = m_trips.Trips().at(i);
        if (trip.kind != RecordingKind::Normal)
            continue; // events are told with the drive they happened in
        int jolts = 0;
        // One measurement yields both results, but the callback can return only the figures; the
        // jolts leave through the captured reference.
        const drivingdata::TripFigures &figures = m_trips.Figures(i, [&jolts](const Trip &t) {
            const exporting::TripMeasurement m = exporting::MeasureTrip(t);
            jolts = m.jolts;
            return m.figures;
        });
        const TripRow texts = TripRowTexts(trip, figures, jolts, mph);
        const int row = list->AddRow({QString(), texts.start, texts.duration, texts.distance, texts.topSpeed,
                                      texts.jolts, texts.events});
        // Rows and trips are numbered differently because events are skipped: for normal, event,
        // normal the two rows carry 0 and 2. RecordingsOfRow reads this value back.
        if (row >= 0)
            list->SetRowValue(row, i);
    }
    m_made = true;
    QGuiApplication::restoreOverrideCursor();
}

void TripsPanel::Build(const QStringList &catalogue, const CRecordName &pattern, int gapSeconds)
{
    if (m_built)
        return;
    m_trips.Build(catalogue, pattern, datatrack::IndexDurationMs, gapSeconds);
    m_built = true;
}

QStringList TripsPanel::FollowingInTrip(const QString &path, const QStringList &catalogue,
                                        const CRecordName &pattern, int gapSeconds)
{
    Build(catalogue, pattern, gapSeconds);
    const int trip = m_trips.TripOf(path);
    if (trip < 0)
        return {};
    QStringList following;
    bool after = false;
    for (const TripRecording &r : m_trips.Trips().at(trip).recordings) {
        if (after)
            following << r.path;
        // Set after the test above, so `path` itself is left out: with a, b, c and path b, only c
        // is returned.
        after = after || r.path == path;
    }
    return following;
}

QStringList TripsPanel::RecordingsOfRow(int row) const
{
    controls::CSkinListCtrl *list = List();
    if (!list || row < 0 || row >= list->GetItemCount())
        return {};
    const int trip = list->GetRowValue(row);
    if (trip < 0 || trip >= m_trips.Trips().size())
        return {};
    QStringList paths;
    for (const TripRecording &r : m_trips.Trips().at(trip).recordings)
        paths << r.path;
    return paths;
}

} // namespace app
