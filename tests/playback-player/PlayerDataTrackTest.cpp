// Opening a recording fills the driving-data views (the real G-sensor graph,
// speed gauge and map control with a page in the browser engine) through the
// main window's hand-off of the collected track, and while
// it plays every view follows the position messages. The expected contents
// are what the sample writer put into the data track: a G-sensor line every
// 100 ms, the RMC sentence of second s at s x 1000 + 50 ms, one second of the
// drive apart, and (with --pulse) the pulse line of second s at s x 1000 + 550.

#include "../datatrack/DataTrackFixtures.h"
#include "../drivingdata-map/MapTestSupport.h"
#include "PlayerTestSupport.h"

#include "app/ui/PlaybackViews.h"
#include "drivingdata/CV900Parser.h"
#include "playback/CMediaEngine.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace playback;
using drivingdata::CGSensorGraph;
using drivingdata::CMapCtrl;
using drivingdata::CSpeedCtrl;
using maptest::kRecorderPage;
using playertest::CHostWindow;
using playertest::g_samples;
using playertest::SpinUntil;

namespace
{

constexpr QRgb kNoGpsColour = 0xFF00A000;

QJsonArray PageCalls(CMapCtrl &map, int atLeast)
{
    QJsonArray calls;
    (void)QTest::qWaitFor(
        [&] {
            const QString json =
                maptest::EvalText(map.Browser(), QStringLiteral("JSON.stringify(window.calls)"));
            calls = QJsonDocument::fromJson(json.toUtf8()).array();
            return calls.size() >= atLeast;
        },
        5000);
    return calls;
}

int CountCalls(const QJsonArray &calls, const QString &name)
{
    int n = 0;
    for (const auto &call : calls)
        n += call.toArray().at(0).toString() == name ? 1 : 0;
    return n;
}

// The wheel sensor of the samples reads this much above GPS.
constexpr double kPulseFactor = 1.02;

class PlayerDataTrackTest : public playertest::CSampleSuiteTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        host.resize(700, 400);
        graph = new CGSensorGraph(&host);
        graph->setGeometry(0, 200, 400, 100);
        graph->SetRange(230);
        gauge = new CSpeedCtrl(&host);
        gauge->setGeometry(400, 200, 100, 50);
        map = new CMapCtrl(&host);
        map->setGeometry(400, 250, 200, 120);
        map->SetDrawLine(true);
        QImage noGps(40, 30, QImage::Format_RGB32);
        noGps.fill(kNoGpsColour);
        ASSERT_TRUE(noGps.save(dir.filePath("nogps.bmp")));
        ASSERT_TRUE(map->SetPicture(CMapCtrl::kPictureNoGps, dir.filePath("nogps.bmp")));
        map->SetPageHtml(QString::fromUtf8(kRecorderPage));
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
        ASSERT_TRUE(QTest::qWaitFor([&] { return map->IsPageLoaded(); }, 3000));
        ASSERT_TRUE(maptest::WaitForFunction(map->Browser(), QStringLiteral("DrawCurrent")));
    }

    // Opens as the main window does: the map's page reset first, then the
    // player collects and the views take the track.
    int64_t Open(const QString &front, const QString &rear, drivingdata::CGpsArray *fixes)
    {
        map->ResetTrack();
        const int64_t duration = player->OpenPair(front, rear, fixes);
        if (duration > 0)
            app::PlaybackViews::ShowTrackIn(player->TakeTrack(), graph, map, gauge);
        return duration;
    }

    // Every view holds the track of a sample recording of `seconds` seconds
    // with valid fixes: 10 G-sensor samples and one fix a second, the speed
    // readings one a fix and the final one at the duration. `fixes` are the
    // fixes the player handed out for this open.
    void ExpectViewsHold(int seconds, int64_t duration, const drivingdata::CGpsArray &fixes,
                         bool pulse = false)
    {
        ASSERT_EQ(graph->GetCount(), seconds * 10);
        for (int i = 0; i < graph->GetCount(); ++i)
            EXPECT_EQ(graph->GetSamples()[size_t(i)].tag, i * 100) << "sample " << i;

        ASSERT_EQ(fixes.size(), seconds);
        ASSERT_EQ(map->Samples().size(), seconds);
        for (int s = 0; s < seconds; ++s) {
            const auto &point = map->Samples()[s];
            EXPECT_EQ(fixes[s].tag, s * 1000 + 50);
            EXPECT_EQ(point.time, uint32_t(fixes[s].tag));
            EXPECT_DOUBLE_EQ(point.latitude, drivingdata::ToDegrees(double(fixes[s].latitude) * 0.01));
            EXPECT_DOUBLE_EQ(point.longitude, drivingdata::ToDegrees(double(fixes[s].longitude) * 0.01));
            // The built-in drive: Palo Alto.
            EXPECT_NEAR(point.latitude, 37.398, 0.05);
            EXPECT_NEAR(point.longitude, -122.136, 0.05);
        }

        const auto &readings = gauge->GetReadings();
        ASSERT_EQ(gauge->GetCount(), seconds + 1);
        for (int s = 0; s < seconds; ++s) {
            SCOPED_TRACE(s);
            EXPECT_EQ(readings[size_t(s)].tag, fixes[s].tag);
            EXPECT_EQ(readings[size_t(s)].time, fixes[s].time);
            EXPECT_EQ(readings[size_t(s)].valid, 1);
            if (pulse)
                EXPECT_NEAR(readings[size_t(s)].speed, fixes[s].speed * kPulseFactor, 0.02);
            else
                EXPECT_EQ(readings[size_t(s)].speed, fixes[s].speed);
        }
        // The reading in force from the end on keeps the last fix's own speed.
        EXPECT_EQ(readings.back().tag, duration);
        EXPECT_EQ(readings.back().time, 0);
        EXPECT_EQ(readings.back().speed, fixes.back().speed);
        EXPECT_EQ(readings.back().valid, 1);
        EXPECT_TRUE(map->IsDataCollected());
    }

    QTemporaryDir dir;
    drivingdata::CV900Parser parser;
    maptest::ConnectionOverride online{true};
    CHostWindow host;
    CGSensorGraph *graph = nullptr;
    CSpeedCtrl *gauge = nullptr;
    CMapCtrl *map = nullptr;
    CQorPlayer *player = nullptr; // child of host
};

// An event recording: its jolt writes G-sensor lines with a zero byte before
// other bytes, which must survive.
TEST_F(PlayerDataTrackTest, OpeningFillsEveryView)
{
    const QStringList files = g_samples->Get("event", {"--layout", "separate", "--kind", "event"}, 4);
    drivingdata::CGpsArray fixes;
    fixes.append(drivingdata::CGps{}); // the main window empties it; the player only appends
    const int64_t duration = Open(files.value(0), files.value(1), &fixes);
    ASSERT_GT(duration, 0);
    ASSERT_EQ(fixes.size(), 5);
    EXPECT_EQ(fixes[0].tag, 0) << "what was there stays";
    fixes.removeFirst();
    ExpectViewsHold(4, duration, fixes);
    const auto &samples = graph->GetSamples();
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](const auto &s) { return s.x == 5 * 128; }))
        << "the jolt's 0x00 byte";

    // The page got the route: "Reset", then every point, last one first.
    const QJsonArray calls = PageCalls(*map, 2);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].toArray(), QJsonArray{"Reset"});
    const QJsonArray poly = calls[1].toArray();
    ASSERT_EQ(poly.size(), 1 + 2 * 4);
    EXPECT_EQ(poly[0].toString(), "DrawPoly");
    EXPECT_NEAR(poly[1].toDouble(), map->Samples().back().longitude, 1e-6);
    EXPECT_NEAR(poly[2].toDouble(), map->Samples().back().latitude, 1e-6);
    EXPECT_NEAR(poly[8].toDouble(), map->Samples().front().latitude, 1e-6);

    // Opening again replaces what the views held.
    const auto before = graph->GetSamples();
    drivingdata::CGpsArray again;
    ASSERT_EQ(Open(files.value(0), files.value(1), &again), duration);
    ExpectViewsHold(4, duration, again);
    for (size_t i = 0; i < before.size(); ++i) {
        const auto &a = graph->GetSamples()[i];
        EXPECT_TRUE(a.x == before[i].x && a.y == before[i].y && a.z == before[i].z) << "sample " << i;
    }
}

TEST_F(PlayerDataTrackTest, PulseReadingsMergeIntoTheGauge)
{
    parser.SetPulseSwitch(1);
    const QStringList files = g_samples->Get("pulse", {"--layout", "single", "--pulse"}, 3);
    drivingdata::CGpsArray fixes;
    const int64_t duration = Open(files.value(0), QString(), &fixes);
    ASSERT_GT(duration, 0);
    // Each second's pulse reading merged into its GPS reading: no reading
    // of its own at s x 1000 + 550.
    ExpectViewsHold(3, duration, fixes, true);
}

// While playing, each view moves with the ticks: the graph's index and the
// gauge's digits every tick, the page's marker only when the route sample
// changes.
TEST_F(PlayerDataTrackTest, EveryViewFollowsThePosition)
{
    const QStringList files = g_samples->Get("event", {"--layout", "separate", "--kind", "event"}, 4);
    const int64_t duration = Open(files.value(0), files.value(1), nullptr);
    ASSERT_GT(duration, 0);
    PageCalls(*map, 2);
    graph->SetDuration(int32_t(duration));
    player->Play();
    QTest::qWait(2400);
    player->Pause();
    const int ticks = host.Count(playertest::kPosition);
    ASSERT_GE(ticks, 15);

    const uint32_t last = uint32_t(host.Last(playertest::kPosition)->second);
    EXPECT_EQ(graph->GetCurrentIndex(), graph->SampleAt(last));
    EXPECT_GE(graph->GetCurrentIndex(), 15);
    const int reading = gauge->ReadingAt(int32_t(last));
    ASSERT_GE(reading, 1);
    EXPECT_EQ(gauge->GetLastIndex(), reading);
    EXPECT_NE(gauge->Digits()[2], CSpeedCtrl::kBlankDigit);

    // One marker move per route sample reached (0 from the first tick on,
    // then 1 at 1050 ms and 2 at 2050 ms), not one per tick.
    const int samplesReached = map->FindSample(int32_t(last)) + 1;
    const QJsonArray calls = PageCalls(*map, 2 + samplesReached);
    EXPECT_EQ(CountCalls(calls, "DrawCurrent"), samplesReached);
    EXPECT_EQ(map->LastSentIndex(), samplesReached - 1);
    const QJsonArray marker = calls.last().toArray();
    EXPECT_NEAR(marker[1].toDouble(), map->Samples()[samplesReached - 1].longitude, 1e-6);

    // While paused, a notified seek and a step move every view too.
    struct Case {
        const char *name;
        std::function<void()> act;
        uint32_t at;
    } const cases[] = {
        {"seek to 3500", [&] { player->SeekMs(3500, true); }, 3500},
        {"step back 3", [&] { player->StepBack(3); }, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(uint32_t(host.Last(playertest::kPosition)->second), c.at);
        EXPECT_EQ(graph->GetCurrentIndex(), graph->SampleAt(c.at));
        EXPECT_EQ(gauge->GetLastIndex(), gauge->ReadingAt(int32_t(c.at)));
        EXPECT_EQ(map->LastSentIndex(), map->FindSample(int32_t(c.at)));
    }
}

TEST_F(PlayerDataTrackTest, ARecordingWithoutFixesShowsTheNoGpsPicture)
{
    const QStringList files = g_samples->Get("nogps", {"--layout", "single", "--no-gps"}, 2);
    drivingdata::CGpsArray fixes;
    const int64_t duration = Open(files.value(0), QString(), &fixes);
    ASSERT_GT(duration, 0);
    EXPECT_EQ(graph->GetCount(), 20);
    EXPECT_TRUE(map->Samples().isEmpty());
    EXPECT_TRUE(fixes.isEmpty());
    // Only the final reading, without speed.
    ASSERT_EQ(gauge->GetCount(), 1);
    EXPECT_EQ(gauge->GetReadings()[0].tag, duration);
    EXPECT_EQ(gauge->GetReadings()[0].valid, 0);
    EXPECT_EQ(gauge->GetReadings()[0].time, 0);

    ASSERT_TRUE(SpinUntil([&] { return !map->IsBrowserShown(); }, 2000));
    const QImage shown = map->grab().toImage();
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), kNoGpsColour);

    // The track is handed over once.
    EXPECT_TRUE(player->TakeTrack().speeds.empty());
}

// A damaged data track: each line sample of one byte (too short for its
// length field) fails to read. A short run of failures is read past; a long one ends the
// collection, which keeps what it had.
TEST_F(PlayerDataTrackTest, ARunOfFailedReadsEndsTheCollection)
{
    const QString good = g_samples->Get("long", {"--layout", "single", "--fps", "5"}, 40).value(0);
    QByteArray bytes = datatrack::ReadAll(good);
    const datatrack::DataTrackTables tables = datatrack::FindDataTrackTables(bytes);
    ASSERT_GE(tables.chunkOffsets.size(), 40u); // one chunk a second
    ASSERT_EQ(tables.chunkOfSample.size(), tables.sampleSizes.size());

    struct Case {
        const char *name;
        size_t firstChunk;
        size_t chunks;
        size_t samples; // G-sensor samples collected
        bool lastSecondRead;
    } const cases[] = {
        {"two seconds lost", 10, 2, 380, true},
        {"thirty seconds lost", 5, 30, 50, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray damaged = bytes;
        for (size_t i = 0; i < tables.sampleSizes.size(); ++i) {
            const size_t chunk = tables.chunkOfSample[i];
            if (chunk >= c.firstChunk && chunk < c.firstChunk + c.chunks)
                datatrack::Put32(damaged, tables.sampleSizes[i], 1);
        }
        const QString path = dir.filePath(QString("damaged-%1.MP4").arg(c.firstChunk));
        ASSERT_TRUE(datatrack::WriteAll(path, damaged));
        QElapsedTimer timer;
        timer.start();
        const int64_t duration = Open(path, QString(), nullptr);
        ASSERT_GT(duration, 0);
        EXPECT_LT(timer.elapsed(), 3000);
        EXPECT_EQ(graph->GetSamples().size(), c.samples);
        EXPECT_EQ(graph->GetSamples().back().tag >= 39000, c.lastSecondRead);
        EXPECT_EQ(gauge->GetReadings().back().tag, duration);
    }
}

// Without a parser the lines are not read, but the views are still cleared.
TEST_F(PlayerDataTrackTest, WithoutAParserTheViewsAreOnlyCleared)
{
    graph->AddSample({1, 2, 3, 4});
    map->AddPoint(5, 1.0, 2.0);
    ASSERT_EQ(player->Initialize(nullptr), 1);
    const QStringList files = g_samples->Get("nogps", {"--layout", "single", "--no-gps"}, 2);
    const int64_t duration = Open(files.value(0), QString(), nullptr);
    ASSERT_GT(duration, 0);
    EXPECT_EQ(graph->GetCount(), 0);
    EXPECT_TRUE(map->Samples().isEmpty());
    ASSERT_EQ(gauge->GetCount(), 1);
    EXPECT_EQ(gauge->GetReadings()[0].tag, duration);
}

} // namespace
