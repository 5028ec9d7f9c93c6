// Opening a recording fills the driving-data views (the real G-sensor graph,
// speed gauge and map control with a page in the browser engine), and while
// it plays every view follows the position messages. The expected contents
// come from reading the same file with the data-track collector.

#include "../drivingdata-map/MapTestSupport.h"
#include "../playback/DataTrackFixtures.h"
#include "PlayerTestSupport.h"

#include "drivingdata/CV900Parser.h"
#include "playback/CDataTrackCollector.h"
#include "playback/CDataTrackReader.h"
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

bool SameSpeed(const drivingdata::CSpeedItem &a, const drivingdata::CSpeedItem &b)
{
    return a.tag == b.tag && a.time == b.time && a.speed == b.speed && a.valid == b.valid;
}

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
        player->SetSeparateFiles(true);
        player->AddView("front", QRect(0, 0, 320, 180), true);
        player->AddView("rear", QRect(330, 0, 320, 180), true);
        ASSERT_EQ(player->Initialize(&parser, graph, map, gauge), 1);
        host.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return map->IsPageLoaded(); }, 3000));
        ASSERT_TRUE(maptest::WaitForFunction(map->Browser(), QStringLiteral("DrawCurrent")));
    }

    // What the collector reads from the file with a parser like ours.
    CCollectedTrack Expected(const QString &path, int64_t durationMs, drivingdata::CGpsArray *fixes)
    {
        drivingdata::CV900Parser reference;
        reference.SetPulseSwitch(parser.PulseSwitch());
        CDataTrackReader reader;
        EXPECT_TRUE(reader.Open(path));
        return CDataTrackCollector::Collect(reference, reader, durationMs, fixes);
    }

    // Every view holds what the collector found.
    void ExpectViewsHold(const CCollectedTrack &expected, int64_t duration)
    {
        ASSERT_EQ(graph->GetSamples().size(), expected.samples.size());
        for (size_t i = 0; i < expected.samples.size(); ++i) {
            const auto &a = graph->GetSamples()[i];
            const auto &b = expected.samples[i];
            EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.tag == b.tag) << "sample " << i;
        }
        ASSERT_EQ(size_t(map->Samples().size()), expected.route.size());
        for (size_t i = 0; i < expected.route.size(); ++i) {
            EXPECT_EQ(map->Samples()[qsizetype(i)].time, uint32_t(expected.route[i].tag));
            EXPECT_DOUBLE_EQ(map->Samples()[qsizetype(i)].latitude, expected.route[i].latitude);
            EXPECT_DOUBLE_EQ(map->Samples()[qsizetype(i)].longitude, expected.route[i].longitude);
        }
        ASSERT_EQ(gauge->GetReadings().size(), expected.speeds.size());
        for (size_t i = 0; i < expected.speeds.size(); ++i)
            EXPECT_TRUE(SameSpeed(gauge->GetReadings()[i], expected.speeds[i])) << "reading " << i;
        EXPECT_EQ(gauge->GetReadings().back().tag, duration);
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
    const int64_t duration = player->OpenPair(files.value(0), files.value(1), &fixes);
    ASSERT_GT(duration, 0);
    drivingdata::CGpsArray expectedFixes;
    const CCollectedTrack expected = Expected(files.value(0), duration, &expectedFixes);
    ASSERT_EQ(expected.samples.size(), 40u);
    ASSERT_EQ(expected.route.size(), 4u);
    EXPECT_TRUE(std::any_of(expected.samples.begin(), expected.samples.end(), [](const auto &s) {
        return s.x == 5 * 128;
    })) << "the jolt's 0x00 byte";
    ExpectViewsHold(expected, duration);
    ASSERT_EQ(fixes.size(), 5);
    for (qsizetype i = 0; i < expectedFixes.size(); ++i)
        EXPECT_EQ(fixes[i + 1].tag, expectedFixes[i].tag);

    // The page got the route: "Reset", then every point, last one first.
    const QJsonArray calls = PageCalls(*map, 2);
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0].toArray(), QJsonArray{"Reset"});
    const QJsonArray poly = calls[1].toArray();
    ASSERT_EQ(poly.size(), 1 + 2 * 4);
    EXPECT_EQ(poly[0].toString(), "DrawPoly");
    EXPECT_NEAR(poly[1].toDouble(), expected.route.back().longitude, 1e-6);
    EXPECT_NEAR(poly[2].toDouble(), expected.route.back().latitude, 1e-6);
    EXPECT_NEAR(poly[8].toDouble(), expected.route.front().latitude, 1e-6);

    // Opening again replaces what the views held.
    ASSERT_EQ(player->OpenPair(files.value(0), files.value(1), nullptr), duration);
    ExpectViewsHold(expected, duration);
}

TEST_F(PlayerDataTrackTest, PulseReadingsMergeIntoTheGauge)
{
    parser.SetPulseSwitch(1);
    const QStringList files = g_samples->Get("pulse", {"--layout", "single", "--pulse"}, 3);
    const int64_t duration = player->OpenPair(files.value(0), QString(), nullptr);
    ASSERT_GT(duration, 0);
    const CCollectedTrack expected = Expected(files.value(0), duration, nullptr);
    ExpectViewsHold(expected, duration);
    // Each second's pulse reading merged into its GPS reading: no reading
    // of its own at s x 1000 + 550.
    ASSERT_EQ(gauge->GetCount(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gauge->GetReadings()[size_t(i)].tag, i * 1000 + 50);
}

// While playing, each view moves with the ticks: the graph's index and the
// gauge's digits every tick, the page's marker only when the route sample
// changes.
TEST_F(PlayerDataTrackTest, EveryViewFollowsThePosition)
{
    const QStringList files = g_samples->Get("event", {"--layout", "separate", "--kind", "event"}, 4);
    const int64_t duration = player->OpenPair(files.value(0), files.value(1), nullptr);
    ASSERT_GT(duration, 0);
    PageCalls(*map, 2);
    graph->SetDuration(int32_t(duration));
    player->Play();
    QTest::qWait(2400);
    player->Pause();
    const int ticks = host.Count(CQorPlayer::kMsgPosition);
    ASSERT_GE(ticks, 15);

    const uint32_t last = uint32_t(host.Last(CQorPlayer::kMsgPosition)->second);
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
        EXPECT_EQ(uint32_t(host.Last(CQorPlayer::kMsgPosition)->second), c.at);
        EXPECT_EQ(graph->GetCurrentIndex(), graph->SampleAt(c.at));
        EXPECT_EQ(gauge->GetLastIndex(), gauge->ReadingAt(int32_t(c.at)));
        EXPECT_EQ(map->LastSentIndex(), map->FindSample(int32_t(c.at)));
    }
}

TEST_F(PlayerDataTrackTest, ARecordingWithoutFixesShowsTheNoGpsPicture)
{
    const QStringList files = g_samples->Get("nogps", {"--layout", "single", "--no-gps"}, 2);
    drivingdata::CGpsArray fixes;
    const int64_t duration = player->OpenPair(files.value(0), QString(), &fixes);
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

    // Stopping clears the map's collected flag.
    player->Stop();
    EXPECT_FALSE(map->IsDataCollected());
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
        const int64_t duration = player->OpenPair(path, QString(), nullptr);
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
    ASSERT_EQ(player->Initialize(nullptr, graph, map, gauge), 1);
    const QStringList files = g_samples->Get("nogps", {"--layout", "single", "--no-gps"}, 2);
    const int64_t duration = player->OpenPair(files.value(0), QString(), nullptr);
    ASSERT_GT(duration, 0);
    EXPECT_EQ(graph->GetCount(), 0);
    EXPECT_TRUE(map->Samples().isEmpty());
    ASSERT_EQ(gauge->GetCount(), 1);
    EXPECT_EQ(gauge->GetReadings()[0].tag, duration);
}

} // namespace
