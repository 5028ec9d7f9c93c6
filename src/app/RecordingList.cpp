/*
 * Keeps row entries matched to catalogue indices when a recording leaves, and decides what follows
 * a reported stop. Stopped lets one advance wait at a time, and AdvanceAtEnd clears that mark
 * before it decides, so a queued advance has to end in a call to it.
 */
#include "app/RecordingList.h"

namespace app
{

bool RecordingList::Insert(QSet<QString> &set, const QString &path)
{
    const qsizetype before = set.size();
    set.insert(path);
    return set.size() != before;
}

void RecordingList::Drop(int entry)
{
    if (HasEntry(entry))
        m_catalogue.removeAt(entry);
}

void RecordingList::Remove(int entry, QList<int> &rowEntries)
{
    if (!HasEntry(entry))
        return;
    m_catalogue.removeAt(entry);
    // Removing entry 1 turns the remaining row entries 3, 0, 2 into 2, 0, 1.
    for (int &value : rowEntries)
        if (value > entry)
            --value;
}

int RecordingList::RowShowing(const QString &path, const QList<int> &rowEntries) const
{
    if (path.isEmpty())
        return -1;
    for (int row = 0; row < rowEntries.size(); ++row)
        if (PathOf(rowEntries.at(row)) == path)
            return row;
    return -1;
}

int RecordingList::PreviousRow(int marked)
{
    return marked > 0 ? marked - 1 : -1;
}

int RecordingList::NextRow(int marked, int rowCount)
{
    // With 5 rows, marked 3 gives 4, while marked 4 gives -1.
    if (marked < 0 || marked + 1 >= rowCount)
        return -1;
    return marked + 1;
}

RecordingList::StopFollowUp RecordingList::Stopped()
{
    if (!m_autoAdvance || m_opening)
        return StopFollowUp::ResetViews;
    if (m_advanceQueued)
        return StopFollowUp::None;
    m_advanceQueued = true;
    return StopFollowUp::QueueAdvance;
}

int RecordingList::AdvanceAtEnd(bool decided, int marked, int rowCount)
{
    m_advanceQueued = false;
    if (decided || !m_autoAdvance)
        return kAdvanceDecided;
    const int next = NextRow(marked, rowCount);
    return next < 0 ? kEndOfList : next;
}

} // namespace app
