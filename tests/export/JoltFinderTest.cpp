// The jolt finder on the G-sensor tracks make-sample writes: potholes every
// ten seconds (at 5.5 s, 15.5 s ...), the event recording's hit from behind
// and the parking recording's knock in the middle, and nothing on a calm drive.

#include "export/JoltFinder.h"
#include "ExportTestSupport.h"
#include "export/ExportRange.h"

#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace
{

using exporting::FindJolts;
using exporting::Jolt;
using exporting::StrongestJolt;

std::vector<int> Times(const std::vector<Jolt> &jolts)
{
    std::vector<int> t;
    for (const Jolt &j : jolts)
        t.push_back(j.timeMs);
    return t;
}

struct SampleCase {
    const char *name;
    QStringList options;
    std::vector<int> expectedMs; // the strongest sample of each jolt lies within 200 ms of these
};

void PrintTo(const SampleCase &c, std::ostream *os)
{
    *os << c.name;
}

class JoltFinderSampleTest : public ::testing::TestWithParam<SampleCase>
{
};

TEST_P(JoltFinderSampleTest, FindsTheRecordingsJoltsAtTheirTimes)
{
    QTemporaryDir root;
    const SampleCase &c = GetParam();
    const QStringList files = exporttest::MakeSample(root.path(), QString::fromLatin1(c.name), c.options);
    ASSERT_FALSE(files.isEmpty());
    const auto track = exporttest::Collect(files.front());
    ASSERT_GT(track.samples.size(), 40u);
    const std::vector<Jolt> jolts = FindJolts(track.samples);
    ASSERT_EQ(jolts.size(), c.expectedMs.size()) << ::testing::PrintToString(Times(jolts));
    for (size_t i = 0; i < jolts.size(); ++i)
        EXPECT_NEAR(jolts[i].timeMs, c.expectedMs[i], 100) << "jolt " << i;
    // All of them saturate an axis (6.4 g); the hit from behind pulls a second one.
    for (const Jolt &j : jolts)
        EXPECT_GT(j.strengthG, c.name == std::string("hit_from_behind") ? 6.5 : 6.0);
}

INSTANTIATE_TEST_SUITE_P(
    SampleRecordings, JoltFinderSampleTest,
    ::testing::Values(SampleCase{"potholes", {"--seconds", "30"}, {5500, 15500, 25500}},
                      // The hit in the middle (5.0 s) and the pothole half a second later are
                      // one jolt, at the hit: it pulls X to the limit and Y with it.
                      SampleCase{"hit_from_behind", {"--seconds", "10", "--kind", "event"}, {5000}},
                      SampleCase{"parking_knock", {"--seconds", "20", "--kind", "parking"}, {10000}},
                      SampleCase{"calm_drive", {"--seconds", "5"}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Synthetic tracks in 1/100 g at 10 Hz.
std::vector<drivingdata::CGSensorItem> Track(int seconds,
                                             const std::function<void(drivingdata::CGSensorItem &)> &shape)
{
    std::vector<drivingdata::CGSensorItem> samples;
    for (int t = 0; t < seconds * 1000; t += 100) {
        drivingdata::CGSensorItem s;
        s.tag = t;
        shape(s);
        samples.push_back(s);
    }
    return samples;
}

TEST(JoltFinderRuleTest, ASteadyPullIsNoJoltButASuddenChangeOnItIs)
{
    // Braking at 0.9 g for eight seconds, a tilted mount (Z at 0.8 g) all along.
    auto braking = Track(20, [](auto &s) {
        s.z = 80;
        s.x = s.tag >= 6000 && s.tag < 14000 ? -90 : 0;
    });
    EXPECT_TRUE(FindJolts(braking).empty());
    // A knock of 0.7 g across the car in the middle of the braking.
    braking[100].y = 70;
    const auto jolts = FindJolts(braking);
    ASSERT_EQ(jolts.size(), 1u);
    EXPECT_EQ(jolts[0].timeMs, 10000);
    EXPECT_NEAR(jolts[0].strengthG, 0.7, 1e-9);
}

TEST(JoltFinderRuleTest, SamplesWithinTwoSecondsMergeIntoOneJoltAtTheStrongest)
{
    auto track = Track(20, [](auto &) {});
    track[40].z = 100;  // 4.0 s
    track[55].z = 300;  // 5.5 s: 1.5 s on, the same jolt, the strongest
    track[70].z = -100; // 7.0 s: 1.5 s on again, still the same
    track[95].x = 100;  // 9.5 s: 2.5 s after the last, a new one
    const auto jolts = FindJolts(track);
    ASSERT_EQ(Times(jolts), (std::vector<int>{5500, 9500}));
    EXPECT_EQ(StrongestJolt(jolts)->timeMs, 5500);
    EXPECT_FALSE(StrongestJolt({}).has_value());
}

TEST(JoltFinderRuleTest, TheThresholdIsExclusiveAndTheMagnitudeTakesAllAxes)
{
    auto track = Track(10, [](auto &) {});
    track[20].x = 60;                   // exactly 0.6 g: not above
    track[60].x = 40, track[60].y = 45; // 0.602 g together
    EXPECT_EQ(Times(FindJolts(track)), (std::vector<int>{6000}));
    EXPECT_TRUE(FindJolts({}).empty());
}

} // namespace

namespace
{

TEST(ExportRangeTest, TheRangeLiesAroundTheStrongestJoltOrThePosition)
{
    const std::vector<Jolt> jolts{{5000, 1.0}, {30000, 6.5}, {50000, 2.0}};
    using Range = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(exporting::DefaultExportRange(jolts, 0, 60000), (Range{20000, 40000}));
    EXPECT_EQ(exporting::DefaultExportRange({{55000, 1.0}}, 0, 60000), (Range{45000, 60000}));
    EXPECT_EQ(exporting::DefaultExportRange({}, 4000, 60000), (Range{0, 14000}));
    EXPECT_EQ(exporting::DefaultExportRange({}, 4000, 0), (Range{0, 14000}));
}

TEST(ExportRangeTest, JumpsGoToTheNeighbouringJoltsAndMoveOnFromOneLandedOn)
{
    const std::vector<Jolt> jolts{{5000, 1.0}, {30000, 6.5}};
    EXPECT_EQ(exporting::NextJoltAfter(jolts, 0), 5000);
    EXPECT_EQ(exporting::NextJoltAfter(jolts, 5100), 30000); // landed on 5.0 s, a little late
    EXPECT_EQ(exporting::NextJoltAfter(jolts, 30000), -1);
    EXPECT_EQ(exporting::PreviousJoltBefore(jolts, 30000), 5000);
    EXPECT_EQ(exporting::PreviousJoltBefore(jolts, 40000), 30000);
    EXPECT_EQ(exporting::PreviousJoltBefore(jolts, 5200), -1);
}

} // namespace
