// The player control opens a rebuilt copy as it opens any recording: the
// pictures play and the G-sensor graph, the speed gauge and the route map
// hold the driving data of the crash, the same as the uncut recording's up
// to the cut.

#include "../drivingdata-map/MapTestSupport.h"
#include "../playback-player/PlayerTestSupport.h"
#include "../recordings-repair/RepairTestSupport.h"

#include "PreparationSupport.h"
#include "datatrack/CDataTrackCollector.h"
#include "drivingdata/CV900Parser.h"
#include "recordings/repair/CReferenceFinder.h"

using playback::CQorPlayer;
using playertest::CHostWindow;

namespace
{

// The parser is declared before the host, so it outlives the host and the player that belongs to
// it. The temporary folder outlives them too.
class PlayRebuiltTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The rebuilt copies go to the user's cache folder, which this variable moves into the
        // temporary one. It has to be set before the first rebuild.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
        host.resize(700, 400);
        graph = new drivingdata::CGSensorGraph(&host);
        graph->setGeometry(0, 200, 400, 100);
        graph->SetRange(230);
        gauge = new drivingdata::CSpeedCtrl(&host);
        gauge->setGeometry(400, 200, 100, 50);
        map = new drivingdata::CMapCtrl(&host);
        map->setGeometry(400, 250, 200, 120);
        // The page has nothing but three empty functions, so script calls to them succeed without
        // drawing a real map.
        map->SetPageHtml(QStringLiteral("<html><body><script>function Reset(){} function DrawPoly(){} "
                                        "function DrawCurrent(){}</script></body></html>"));
        host.graph = graph;
        host.gauge = gauge;
        host.map = map;
        player = new CQorPlayer;
        ASSERT_TRUE(player->Create(QRect(0, 0, 660, 180), &host, 0xEF50));
        host.Follow(player);
        player->SetSeparateFiles(true);
        player->AddView("front", QRect(0, 0, 320, 180), true);
        player->AddView("rear", QRect(330, 0, 320, 180), true);
        ASSERT_EQ(player->Initialize(&parser), 1);
        host.show();
    }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    QTemporaryDir dir;
    drivingdata::CV900Parser parser;
    maptest::ConnectionOverride online{true};
    CHostWindow host;
    drivingdata::CGSensorGraph *graph = nullptr;
    drivingdata::CSpeedCtrl *gauge = nullptr;
    drivingdata::CMapCtrl *map = nullptr;
    CQorPlayer *player = nullptr; // child of host
};

TEST_F(PlayRebuiltTest, TheRebuiltCopyPlaysWithItsMapAndCurves)
{
    // Both samples are made with the same options and differ just in the cut, so their data can be
    // compared value by value. Two recordings with two cameras give four files: 0 and 1 are the
    // earlier, finished pair, and 2 and 3 the last pair, which is cut.
    const QStringList options{"--seconds", "4", "--size", "320x180", "--files", "2", "--kind", "event"};
    const QStringList cut =
        repairtest::MakeSample(dir.filePath("card/RECORD"), options + QStringList{"--cut-at", "3"});
    const QStringList uncut = repairtest::MakeSample(dir.filePath("uncut"), options);
    ASSERT_EQ(cut.size(), 4);
    ASSERT_EQ(uncut.size(), 4);

    // The rebuild needs the finished pair beside the cut one, so the whole folder of four files is
    // kept.
    const recordings::PlaybackFiles files = repairtest::Prepared(cut[2], cut[3], &host);
    ASSERT_EQ(files.outcome, recordings::PlaybackFiles::Play) << files.message.toStdString();
    drivingdata::CGpsArray fixes;
    const int64_t duration = player->OpenPair(files.front, files.rear, &fixes);
    // The recording lasts 4 seconds and is cut at 3, so the copy should last about 3000 ms.
    EXPECT_NEAR(double(duration), 3000, 100);
    datatrack::CCollectedTrack track = player->TakeTrack();
    // The samples and the speeds are moved out of the track, so they are read back from the graph
    // and the gauge afterwards.
    graph->SetSamples(std::move(track.samples));
    map->SetRoute(track.route);
    gauge->SetReadings(std::move(track.speeds));

    // The curves and the route are the uncut recording's, up to the cut.
    drivingdata::CV900Parser reference;
    // The uncut file is read straight from its data track, with a parser of its own, so that the
    // comparison does not pass through the player or a rebuild.
    datatrack::CDataTrackReader reader;
    ASSERT_TRUE(reader.Open(uncut[2]));
    drivingdata::CGpsArray uncutFixes;
    const datatrack::CCollectedTrack whole =
        datatrack::CDataTrackCollector::Collect(reference, reader, 4000, &uncutFixes);
    const auto &samples = graph->GetSamples();
    ASSERT_GE(samples.size(), 30u);
    // The rebuilt copy may not have more samples than the uncut recording, which also keeps the
    // index into the uncut samples in range below.
    ASSERT_LE(samples.size(), whole.samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto &a = samples[i];
        const auto &b = whole.samples[i];
        // The values are compared exactly, since a rebuild must carry the data over and not work
        // it out again.
        EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.tag == b.tag) << "sample " << i;
    }
    // The jolt must lie before the cut. Without this check, two quiet stretches would pass the
    // comparison as well.
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const auto &s) { return s.x == 5 * 128; }))
        << "the jolt of the event";
    ASSERT_GE(fixes.size(), 3);
    for (qsizetype i = 0; i < fixes.size(); ++i) {
        EXPECT_EQ(fixes[i].tag, uncutFixes[i].tag);
        EXPECT_EQ(fixes[i].latitude, uncutFixes[i].latitude);
    }
    EXPECT_EQ(map->Samples().size(), fixes.size());
    EXPECT_GE(gauge->GetCount(), 3);

    // It plays: position messages arrive and the views paint the pictures of
    // the position.
    player->Play();
    // Eight messages show that playback moves on and did not stop at the first picture.
    ASSERT_TRUE(playertest::SpinUntil([&] { return host.Count(playertest::kPosition) >= 8; }, 5000));
    player->Pause();
    const auto *last = host.Last(playertest::kPosition);
    ASSERT_NE(last, nullptr);
    EXPECT_GT(last->second, 300);
    // With the player paused, the graph's marker must stand at the sample that belongs to the last
    // position told to the host.
    EXPECT_EQ(graph->GetCurrentIndex(), graph->SampleAt(uint32_t(last->second)));
}

} // namespace
