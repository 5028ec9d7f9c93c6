#pragma once

#include "recordings/CSortStringArray.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace app
{

// The recordings the main window lists, and its run-through of them.
//
// The catalogue holds the full paths of the listed recordings (front-camera
// files); a list row carries the index of its catalogue entry, so the rows
// may be ordered differently from the catalogue. Functions that need the
// rows take their entries, row by row, as the list holds them.
//
// The run-through: after a recording ends by itself, the next row opens,
// until a command (stop, another row, previous, next, close) takes over or
// the last row has played. A stop reported while a row is being opened (the
// recording that played, or one that lasts no time) is no end of a
// recording.
class RecordingList
{
public:
    // What follows a stop that the player reported.
    enum class StopFollowUp {
        ResetViews,   // a command stopped it, or a row is being opened
        QueueAdvance, // a recording ended by itself: queue AdvanceAtEnd
        None,         // an advance is queued already
    };
    // What the queued advance does.
    static constexpr int kAdvanceDecided = -2; // a command has decided since: nothing
    static constexpr int kEndOfList = -1;      // the last row played: stop

    // --- The catalogue ---

    const CSortStringArray &Catalogue() const { return m_catalogue; }
    // In place, for the folder dialog that fills it.
    CSortStringArray &Catalogue() { return m_catalogue; }
    // Replaces the catalogue, in the order given.
    void Replace(const QStringList &paths) { m_catalogue = CSortStringArray(paths); }
    void Sort() { m_catalogue.Sort(); }
    int Count() const { return int(m_catalogue.size()); }
    bool IsEmpty() const { return m_catalogue.isEmpty(); }
    bool HasEntry(int entry) const { return entry >= 0 && entry < Count(); }
    // The path of an entry; empty when there is no such entry.
    QString PathOf(int entry) const { return HasEntry(entry) ? m_catalogue.at(entry) : QString(); }
    // Drops an entry whose row could not be listed; the entries after it
    // move down by one.
    void Drop(int entry);
    // Entry `entry` is gone (its file deleted, its row removed from
    // `rowEntries` already): it leaves the catalogue, and every row entry
    // above it moves down by one, so each row still opens what it shows.
    void Remove(int entry, QList<int> &rowEntries);
    // The row that shows `path`, or -1.
    int RowShowing(const QString &path, const QList<int> &rowEntries) const;

    // The recording opened last (its front file); empty before the first.
    const QString &Current() const { return m_current; }
    void SetCurrent(const QString &path) { m_current = path; }

    // True the first time it is asked about `path`: what is told about a
    // recording is told once a run.
    bool FirstNoticeOf(const QString &path) { return !path.isEmpty() && Insert(m_noticed, path); }

    // --- Rows the commands open ---

    // The row before `marked`, or -1 (nothing marked, or the first row).
    static int PreviousRow(int marked);
    // The row after `marked`, or -1 (nothing marked, or the last row).
    static int NextRow(int marked, int rowCount);

    // --- The run-through ---

    bool AutoAdvance() const { return m_autoAdvance; }
    // Playback started: a natural end opens the next row.
    void StartRunThrough() { m_autoAdvance = true; }
    // A command takes over (or a row failed to open): no row opens by itself.
    void EndRunThrough() { m_autoAdvance = false; }

    // Held while a row is opened; nests.
    class Opening
    {
    public:
        explicit Opening(RecordingList &list) : m_list(list), m_was(list.m_opening) { list.m_opening = true; }
        ~Opening() { m_list.m_opening = m_was; }
        Opening(const Opening &) = delete;
        Opening &operator=(const Opening &) = delete;

    private:
        RecordingList &m_list;
        bool m_was;
    };
    bool IsOpening() const { return m_opening; }

    // The player reported a stop.
    StopFollowUp Stopped();
    // The queued advance runs, with the list's marked row and row count.
    // `decided` when something since the stop has settled what plays (the
    // window closes, a recording is open again). The row to open, or
    // kEndOfList, or kAdvanceDecided.
    int AdvanceAtEnd(bool decided, int marked, int rowCount);

private:
    static bool Insert(QSet<QString> &set, const QString &path);

    CSortStringArray m_catalogue;
    QSet<QString> m_noticed;
    QString m_current;
    bool m_autoAdvance = true;
    bool m_opening = false;
    bool m_advanceQueued = false;
};

} // namespace app
