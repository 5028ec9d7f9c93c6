// The main window's catalogue and its run-through of the list, without a
// window: rows carry catalogue entries, a delete renumbers them, and only a
// recording that ends by itself opens the next row.
#include "app/RecordingList.h"

#include <gtest/gtest.h>

namespace
{

using app::RecordingList;
using StopFollowUp = RecordingList::StopFollowUp;

TEST(RecordingList, SortDropAndPaths)
{
    RecordingList list;
    list.Replace({u"/c/B_2.MP4"_qs, u"/a/a_1.MP4"_qs, u"/b/c_3.MP4"_qs});
    list.Sort(); // by file name, without regard to case
    EXPECT_EQ(list.Catalogue(), (QStringList{u"/a/a_1.MP4"_qs, u"/c/B_2.MP4"_qs, u"/b/c_3.MP4"_qs}));
    list.Drop(1);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.PathOf(1), u"/b/c_3.MP4"_qs);
    EXPECT_TRUE(list.PathOf(2).isEmpty());
    EXPECT_TRUE(list.PathOf(-1).isEmpty());
    EXPECT_FALSE(list.HasEntry(2));
    // What is told about a recording is told once.
    EXPECT_TRUE(list.FirstNoticeOf(u"/b/c_3.MP4"_qs));
    EXPECT_FALSE(list.FirstNoticeOf(u"/b/c_3.MP4"_qs));
    EXPECT_TRUE(list.FirstNoticeOf(u"/a/a_1.MP4"_qs));
    EXPECT_FALSE(list.FirstNoticeOf(QString()));
}

TEST(RecordingList, RemoveRenumbersTheRowsAboveTheEntry)
{
    // Rows show entries 0..4 in another order (the list sorted by a column);
    // the row of entry 2 is gone already.
    RecordingList list;
    list.Replace({u"e0"_qs, u"e1"_qs, u"e2"_qs, u"e3"_qs, u"e4"_qs});
    QList<int> rows{4, 0, 3, 1};
    list.Remove(2, rows);
    EXPECT_EQ(rows, (QList<int>{3, 0, 2, 1}));
    // Every row still opens the recording it showed.
    const QStringList shown{u"e4"_qs, u"e0"_qs, u"e3"_qs, u"e1"_qs};
    for (int r = 0; r < rows.size(); ++r)
        EXPECT_EQ(list.PathOf(rows[r]), shown[r]) << "row " << r;
    EXPECT_EQ(list.RowShowing(u"e3"_qs, rows), 2);
    EXPECT_EQ(list.RowShowing(u"e2"_qs, rows), -1);
    EXPECT_EQ(list.RowShowing(QString(), rows), -1);

    QList<int> unchanged{0, 1};
    list.Remove(9, unchanged); // no such entry: nothing changes
    EXPECT_EQ(unchanged, (QList<int>{0, 1}));
    EXPECT_EQ(list.Count(), 4);
}

TEST(RecordingList, PreviousAndNextRows)
{
    const struct {
        int marked, rows, previous, next;
    } cases[] = {
        {0, 3, -1, 1},   {1, 3, 0, 2},    {2, 3, 1, -1}, // the ends of the list
        {-1, 3, -1, -1},                                 // nothing marked
        {0, 1, -1, -1},  {-1, 0, -1, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(RecordingList::PreviousRow(c.marked), c.previous) << c.marked << " of " << c.rows;
        EXPECT_EQ(RecordingList::NextRow(c.marked, c.rows), c.next) << c.marked << " of " << c.rows;
    }
}

TEST(RecordingList, ANaturalEndOpensTheNextRowOnce)
{
    RecordingList list;
    list.StartRunThrough();
    EXPECT_EQ(list.Stopped(), StopFollowUp::QueueAdvance);
    EXPECT_EQ(list.Stopped(), StopFollowUp::None); // queued already
    EXPECT_EQ(list.AdvanceAtEnd(false, 0, 3), 1);
    // The last row ends the run.
    EXPECT_EQ(list.Stopped(), StopFollowUp::QueueAdvance);
    EXPECT_EQ(list.AdvanceAtEnd(false, 2, 3), RecordingList::kEndOfList);
    EXPECT_EQ(list.Stopped(), StopFollowUp::QueueAdvance);
    EXPECT_EQ(list.AdvanceAtEnd(false, -1, 3), RecordingList::kEndOfList);
}

TEST(RecordingList, CommandsAndOpeningsEndNoRecording)
{
    RecordingList list;
    EXPECT_TRUE(list.AutoAdvance()); // from the start
    {
        // A stop inside an open is the old recording closing, not ending.
        const RecordingList::Opening opening(list);
        {
            const RecordingList::Opening nested(list);
        }
        EXPECT_TRUE(list.IsOpening());
        EXPECT_EQ(list.Stopped(), StopFollowUp::ResetViews);
    }
    EXPECT_FALSE(list.IsOpening());

    list.EndRunThrough(); // stop, previous, next, a double-click, close
    EXPECT_EQ(list.Stopped(), StopFollowUp::ResetViews);
    list.StartRunThrough();

    // A command between the stop and the queued advance decides.
    EXPECT_EQ(list.Stopped(), StopFollowUp::QueueAdvance);
    list.EndRunThrough();
    EXPECT_EQ(list.AdvanceAtEnd(false, 0, 3), RecordingList::kAdvanceDecided);
    list.StartRunThrough();
    EXPECT_EQ(list.Stopped(), StopFollowUp::QueueAdvance);
    EXPECT_EQ(list.AdvanceAtEnd(true, 0, 3), RecordingList::kAdvanceDecided);
    // The queue is free again.
    EXPECT_EQ(list.Stopped(), StopFollowUp::QueueAdvance);
}

} // namespace
