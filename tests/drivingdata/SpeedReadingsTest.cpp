/*
 * Checks how CSpeedReadings files readings by time: Add keeps the first reading of a time, while
 * MergePulse overwrites the speed of the reading it matches, and both append when nothing matches.
 * A table of small cases pins each outcome. A randomized run then compares the class with a plain
 * linear walk kept in this file as the reference. The last test checks that Take empties the list,
 * so that later readings have nothing to match.
 */
#include "drivingdata/CSpeedReadings.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using drivingdata::CSpeedItem;
using drivingdata::CSpeedReadings;

namespace
{

CSpeedItem Reading(int tag, long long time, float speed, int valid)
{
    return CSpeedItem{tag, time, speed, valid};
}

// The size check is fatal, so the loop can't index past the end of the shorter list. It returns
// from this helper only; the calling test goes on.
void ExpectSame(const std::vector<CSpeedItem> &got, const std::vector<CSpeedItem> &want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].tag, want[i].tag) << "reading " << i;
        EXPECT_EQ(got[i].time, want[i].time) << "reading " << i;
        EXPECT_FLOAT_EQ(got[i].speed, want[i].speed) << "reading " << i;
        EXPECT_EQ(got[i].valid, want[i].valid) << "reading " << i;
    }
}

TEST(SpeedReadings, AddAndMergeMatchByTime)
{
    const struct {
        const char *what;
        std::vector<CSpeedItem> before;
        CSpeedItem item;
        bool merge;
        std::vector<CSpeedItem> after;
    } cases[] = {
        {"add to empty", {}, Reading(50, 100, 30, 1), false, {Reading(50, 100, 30, 1)}},
        {"add drops a second reading of the same time",
         {Reading(50, 100, 30, 1)},
         Reading(60, 100, 99, 1),
         false,
         {Reading(50, 100, 30, 1)}},
        {"add appends a new time",
         {Reading(50, 100, 30, 1)},
         Reading(1050, 101, 31, 1),
         false,
         {Reading(50, 100, 30, 1), Reading(1050, 101, 31, 1)}},
        {"the search ends at a later time",
         {Reading(50, 200, 30, 1), Reading(60, 100, 31, 1)},
         Reading(70, 100, 32, 1),
         false,
         {Reading(50, 200, 30, 1), Reading(60, 100, 31, 1), Reading(70, 100, 32, 1)}},
        {"a time before the later one is still found",
         {Reading(50, 100, 30, 1), Reading(60, 300, 31, 1), Reading(70, 200, 32, 1)},
         Reading(80, 100, 33, 1),
         false,
         {Reading(50, 100, 30, 1), Reading(60, 300, 31, 1), Reading(70, 200, 32, 1)}},
        {"pulse replaces the speed, keeps tag and time",
         {Reading(50, 100, 30, 0)},
         Reading(550, 100, 33, 1),
         true,
         {Reading(50, 100, 33, 1)}},
        {"invalid pulse marks the reading without speed",
         {Reading(50, 100, 30, 1)},
         Reading(550, 100, 33, 0),
         true,
         {Reading(50, 100, -100, 1)}},
        {"pulse before its fix is a reading of its own",
         {},
         Reading(550, 100, 33, 1),
         true,
         {Reading(550, 100, 33, 1)}},
        {"pulse hidden behind a later time is appended",
         {Reading(50, 200, 30, 1), Reading(60, 100, 31, 1)},
         Reading(550, 100, 33, 1),
         true,
         {Reading(50, 200, 30, 1), Reading(60, 100, 31, 1), Reading(550, 100, 33, 1)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case runs twice, with the starting readings handed over in one Assign and then one
        // by one through Append. Both must leave the same search behaviour, including for lists
        // whose times run backwards, such as 200 then 100.
        for (bool assigned : {false, true}) {
            SCOPED_TRACE(assigned ? "assigned" : "appended");
            CSpeedReadings readings;
            if (assigned) {
                readings.Assign(c.before);
            } else {
                for (const CSpeedItem &r : c.before)
                    readings.Append(r);
            }
            if (c.merge)
                readings.MergePulse(c.item);
            else
                readings.Add(c.item);
            ExpectSame(readings.Items(), c.after);
        }
    }
}

// The rule as stated: walk from the first reading; a later time ends the
// search with none, an equal time is the match.
int WalkForSameTime(const std::vector<CSpeedItem> &readings, long long time)
{
    // The test for a later time comes first and decides the odd cases: in {200, 100} a search for
    // 100 stops at index 0 with -1, while in {100, 300, 200} it finds index 0 before it reaches
    // 300.
    for (size_t i = 0; i < readings.size(); ++i) {
        if (readings[i].time > time)
            return -1;
        if (readings[i].time == time)
            return int(i);
    }
    return -1;
}

// Times that mostly climb, repeat and now and then jump back (a receiver
// whose clock was set while recording), merged by the rule as stated.
TEST(SpeedReadings, MergesAsTheWalkFromTheFirstReadingDoes)
{
    // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CSpeedReadings readings;
        std::vector<CSpeedItem> expected;
        long long clock = 1000;
        for (int i = 0; i < 400; ++i) {
            const int step = int(random() % 10);
            // Steps 0 to 5 move the clock on by one, 6 and 7 repeat the time, 8 and 9 set it back
            // by 0 to 29. The cast comes before the minus because the generator returns an
            // unsigned value, whose negation would wrap.
            clock += step < 6 ? 1 : step < 8 ? 0 : -static_cast<long long>(random() % 30);
            const CSpeedItem item = Reading(i * 100, clock, float(i), int(random() % 2));
            const bool pulse = random() % 3 == 0;
            const int match = WalkForSameTime(expected, item.time);
            if (match < 0) {
                // Without a match, pulse and plain reading alike are appended. With one, a plain
                // reading is dropped, which is why no third branch exists.
                expected.push_back(item);
            } else if (pulse) {
                // Only speed and valid change; tag and time stay those of the earlier reading. An
                // invalid pulse stores kNoSpeed yet still sets valid to 1.
                expected[size_t(match)].speed = item.valid ? item.speed : CSpeedReadings::kNoSpeed;
                expected[size_t(match)].valid = 1;
            }
            if (pulse)
                readings.MergePulse(item);
            else
                readings.Add(item);
        }
        ExpectSame(readings.Items(), expected);
    }
}

TEST(SpeedReadings, TakeLeavesNone)
{
    CSpeedReadings readings;
    readings.Add(Reading(0, 100, 10, 1));
    const std::vector<CSpeedItem> taken = readings.Take();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_TRUE(readings.Items().empty());
    readings.Add(Reading(10, 100, 20, 1)); // nothing left to match
    ASSERT_EQ(readings.Items().size(), 1u);
    EXPECT_EQ(readings.Items()[0].tag, 10);
}

} // namespace
