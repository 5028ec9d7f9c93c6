/*
 * Checks how CDataTrackCollector turns the lines of a recording into samples, a route, speed
 * readings and a fix list. The fixture tests generate short sample recordings once, then run them
 * through a reader, a parser and the collector, and compare the resulting lists with each other
 * and with the timing of the samples. The two tests outside the fixture replace the reader with a
 * lambda that hands out lines and result codes, so that failing and ending sources can be driven
 * call by call.
 */
#include "DataTrackFixtures.h"

#include "drivingdata/CV900Parser.h"
#include "datatrack/CDataTrackCollector.h"
#include "datatrack/CDataTrackReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using drivingdata::CSpeedItem;
using datatrack::CDataTrackCollector;
using datatrack::CDataTrackReader;

namespace
{

// Both recordings are made once for the whole suite and only read afterwards, so the tests can run
// in any order.
class DataTrackCollection : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_pulse = datatrack::MakeSample(s_dir->path() + "/pulse", {"--seconds", "4", "--size", "160x120",
                                                                   "--layout", "single", "--pulse"})
                      .value(0);
        s_noFix = datatrack::MakeSample(s_dir->path() + "/nofix",
                                        {"--seconds", "3", "--size", "160x120", "--layout", "single",
                                         "--audio", "none", "--no-gps"})
                      .value(0);
    }
    // Deleting the QTemporaryDir also removes the recordings under it, so it has to outlive every
    // test of the suite.
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // Each call builds its own reader and parser, so no parser state carries over between tests.
    // The 4000 is passed whatever the recording's length is. The open is checked with EXPECT
    // because gtest's ASSERT macros only work in functions returning void; after a failed open the
    // collection still runs.
    static datatrack::CCollectedTrack Collect(const QString &path, bool pulse, drivingdata::CGpsArray *fixes)
    {
        CDataTrackReader reader;
        EXPECT_TRUE(reader.Open(path));
        drivingdata::CV900Parser parser;
        parser.SetPulseSwitch(pulse ? 1 : 0);
        return CDataTrackCollector::Collect(parser, reader, 4000, fixes);
    }

    static QTemporaryDir *s_dir;
    static QString s_pulse, s_noFix;
};
QTemporaryDir *DataTrackCollection::s_dir = nullptr;
QString DataTrackCollection::s_pulse, DataTrackCollection::s_noFix;

TEST_F(DataTrackCollection, SortsEveryLineToItsView)
{
    drivingdata::CGpsArray fixes;
    const auto track = Collect(s_pulse, false, &fixes);
    EXPECT_FALSE(track.gaveUp);
    EXPECT_EQ(track.failures, 0);
    // Four seconds with a sample every 100 ms give 40 lines, plus one GPS and one pulse line for
    // each second.
    EXPECT_EQ(track.lines, 40 + 4 + 4); // pulse lines are read, but the switch is off
    ASSERT_EQ(track.samples.size(), 40u);
    EXPECT_EQ(track.samples[3].tag, 300);
    ASSERT_EQ(track.route.size(), 4u);
    ASSERT_EQ(fixes.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(track.route[size_t(i)].tag, i * 1000 + 50);
        EXPECT_EQ(fixes[i].tag, i * 1000 + 50);
        EXPECT_EQ(fixes[i].valid, 1);
        // The built-in drive: Palo Alto, in decimal degrees.
        EXPECT_NEAR(track.route[size_t(i)].latitude, 37.398, 0.01);
        EXPECT_NEAR(track.route[size_t(i)].longitude, -122.136, 0.01);
    }
    // One reading per fix, then the final one at the duration.
    ASSERT_EQ(track.speeds.size(), 5u);
    EXPECT_EQ(track.speeds[1].time, fixes[1].time);
    EXPECT_FLOAT_EQ(track.speeds[1].speed, fixes[1].speed);
    EXPECT_EQ(track.speeds.back().tag, 4000);
    EXPECT_EQ(track.speeds.back().time, 0);
    EXPECT_FLOAT_EQ(track.speeds.back().speed, fixes.back().speed);
    EXPECT_EQ(track.speeds.back().valid, 1);
}

TEST_F(DataTrackCollection, PulseReadingsReplaceTheGpsSpeedOfTheirSecond)
{
    drivingdata::CGpsArray fixes;
    const auto track = Collect(s_pulse, true, &fixes);
    ASSERT_EQ(fixes.size(), 4);
    // A pulse reading has to overwrite the speed of an existing entry. If it were appended
    // instead, the list would grow beyond the four fixes and the closing reading.
    ASSERT_EQ(track.speeds.size(), 5u) << "a pulse reading did not find its second";
    for (int i = 0; i < 4; ++i) {
        const CSpeedItem &r = track.speeds[size_t(i)];
        EXPECT_EQ(r.tag, fixes[i].tag);
        EXPECT_EQ(r.time, fixes[i].time);
        EXPECT_EQ(r.valid, 1);
        // The wheel sensor of the samples reads 2 % above GPS.
        EXPECT_NEAR(r.speed, fixes[i].speed * 1.02, 0.02);
    }
    // The final reading keeps the last fix's own speed.
    EXPECT_FLOAT_EQ(track.speeds.back().speed, fixes.back().speed);
}

TEST_F(DataTrackCollection, WithoutAFixOnlyTheFinalReadingRemains)
{
    drivingdata::CGpsArray fixes;
    const auto track = Collect(s_noFix, false, &fixes);
    EXPECT_EQ(track.samples.size(), 30u);
    EXPECT_TRUE(track.route.empty());
    EXPECT_TRUE(fixes.isEmpty());
    ASSERT_EQ(track.speeds.size(), 1u);
    // The recording lasts 3 seconds, yet the tag is 4000: it comes from the duration passed to
    // Collect, not from the last line read.
    EXPECT_EQ(track.speeds[0].tag, 4000);
    EXPECT_EQ(track.speeds[0].valid, 0);
    EXPECT_EQ(track.lastFix.valid, 0);
    EXPECT_NE(track.lastFix.time, 0); // the receiver still knew the time
}

TEST(DataTrackCollectionBound, ASourceThatKeepsFailingEndsTheCollection)
{
    // 1 is what an engine without a graph answers; -1 a sample that failed.
    for (int result : {-1, 1}) {
        // One good line comes first, to show that giving up does not discard earlier data. That
        // call is not a failure, hence the 1 added to the bound below.
        int calls = 0;
        drivingdata::CV900Parser parser;
        const auto track = CDataTrackCollector::Collect(
            parser,
            [&](QByteArray &line, int &t) {
                ++calls;
                if (calls == 1) {
                    line = "M\x80\x80\x80";
                    t = 0;
                    return 0;
                }
                return result;
            },
            1000, nullptr);
        EXPECT_TRUE(track.gaveUp);
        EXPECT_EQ(calls, 1 + CDataTrackCollector::kMaxConsecutiveFailures);
        EXPECT_EQ(track.samples.size(), 1u); // what was collected is kept
        ASSERT_EQ(track.speeds.size(), 1u);
        EXPECT_EQ(track.speeds[0].tag, 1000);
    }
}

TEST(DataTrackCollectionBound, FailuresBelowTheBoundAreSkipped)
{
    int calls = 0;
    drivingdata::CV900Parser parser;
    // One failure fewer than the bound is the longest run that must still be survived.
    const int run = CDataTrackCollector::kMaxConsecutiveFailures - 1;
    const auto track = CDataTrackCollector::Collect(
        parser,
        [&](QByteArray &line, int &t) {
            ++calls;
            if (calls <= run)
                return -1;
            if (calls == run + 1) {
                // The explicit length is needed because the data holds a zero byte, where the
                // constructor would otherwise stop. The values expected below fit (128 - byte) *
                // 5: 0x00 gives 640, 0xff gives -635 and 0x80 gives 0.
                line = QByteArray("M\x00\xff\x80", 4);
                t = 700;
                return 0;
            }
            // Unlike -1 and 1 in the test above, this result ends the collection normally: gaveUp
            // stays false and failures counts only the run before the good line.
            return 38;
        },
        1000, nullptr);
    EXPECT_FALSE(track.gaveUp);
    EXPECT_EQ(track.failures, run);
    ASSERT_EQ(track.samples.size(), 1u);
    EXPECT_EQ(track.samples[0].x, 640);
    EXPECT_EQ(track.samples[0].y, -635);
    EXPECT_EQ(track.samples[0].z, 0);
    EXPECT_EQ(track.samples[0].tag, 700);
}

} // namespace
