// Recordings opened and closed one after another through the player leave
// nothing of their pipelines behind: GStreamer's leaks tracer lists every
// object created while the recordings played that is still alive after the
// last one closed (pipelines, elements, pads, tasks, buses, messages,
// samples, buffers), and that list must be empty.

#include "PlayerTestSupport.h"

#include "drivingdata/CV900Parser.h"
#include "playback/CMediaEngine.h"

#include <QMap>

#include <gst/gst.h>

using namespace playback;
using playertest::CHostWindow;
using playertest::g_samples;

namespace
{

// The leaks tracer of this process, made by gst_init from GST_TRACERS.
class CLeaksTracer
{
public:
    CLeaksTracer()
    {
        GList *tracers = gst_tracing_get_active_tracers();
        for (GList *t = tracers; t; t = t->next) {
            if (!m_tracer && QByteArray(G_OBJECT_TYPE_NAME(t->data)) == "GstLeaksTracer")
                m_tracer = GST_TRACER(gst_object_ref(t->data));
        }
        g_list_free_full(tracers, gst_object_unref);
    }
    ~CLeaksTracer()
    {
        if (m_tracer)
            gst_object_unref(m_tracer);
    }
    CLeaksTracer(const CLeaksTracer &) = delete;
    CLeaksTracer &operator=(const CLeaksTracer &) = delete;

    bool IsActive() const { return m_tracer != nullptr; }
    void StartTracking() { g_signal_emit_by_name(m_tracer, "activity-start-tracking"); }
    void Log() { g_signal_emit_by_name(m_tracer, "log-live-objects"); }
    void StopTracking() { g_signal_emit_by_name(m_tracer, "activity-stop-tracking"); }

    // Type names of the objects created since tracking started (or since the
    // last call) that are alive now, with their counts. The tracer lists the
    // objects created and the objects destroyed in that time; an address that
    // was created more often than destroyed holds a live object.
    QMap<QString, int> CreatedAndAlive()
    {
        GstStructure *checkpoint = nullptr;
        g_signal_emit_by_name(m_tracer, "activity-get-checkpoint", &checkpoint);
        QMap<QString, int> alive;
        if (!checkpoint)
            return alive;
        QMap<QByteArray, int> balance;
        QMap<QByteArray, QString> typeAt;
        const auto visit = [&](const char *field, int step) {
            const GValue *list = gst_structure_get_value(checkpoint, field);
            for (guint i = 0; list && i < gst_value_list_get_size(list); ++i) {
                const GstStructure *entry = gst_value_get_structure(gst_value_list_get_value(list, i));
                const QByteArray address(gst_structure_get_string(entry, "address"));
                balance[address] += step;
                if (step > 0)
                    typeAt[address] = QString::fromUtf8(gst_structure_get_string(entry, "type-name"));
            }
        };
        visit("objects-created-list", 1);
        visit("objects-removed-list", -1);
        gst_structure_free(checkpoint);
        for (auto it = balance.begin(); it != balance.end(); ++it)
            if (it.value() > 0)
                alive[typeAt.value(it.key())]++;
        return alive;
    }

private:
    GstTracer *m_tracer = nullptr;
};

class PlayerLeakTest : public playertest::CSampleSuiteTest
{
protected:
    static void SetUpTestSuite()
    {
        // Read by gst_init, here before any media engine runs it; the
        // programs the tests start (make-sample) go without it. A tracer
        // given from outside is kept: with
        //   GST_TRACERS='leaks(check-refs=true,stack-traces-flags=full)'
        //   GST_DEBUG=GST_TRACER:7
        // a failure logs who made and who holds each object left alive.
        if (qEnvironmentVariableIsEmpty("GST_TRACERS"))
            qputenv("GST_TRACERS", "leaks");
        gst_init(nullptr, nullptr);
        qunsetenv("GST_TRACERS");
        playertest::CSampleSuiteTest::SetUpTestSuite();
    }

    void SetUp() override
    {
        host.resize(660, 200);
        host.show();
    }

    CQorPlayer &MakePlayer(bool separate)
    {
        player = std::make_unique<CQorPlayer>();
        EXPECT_TRUE(player->Create(QRect(0, 0, 660, 180), &host, 0xEF50));
        host.Follow(player.get());
        player->SetSeparateFiles(separate);
        player->AddView("front", QRect(0, 0, 320, 180), true);
        player->AddView("rear", QRect(330, 0, 320, 180), true);
        EXPECT_EQ(player->Initialize(&parser), 1);
        player->show();
        return *player;
    }

    // Opens the pair, lets it play until both views painted a few pictures,
    // pauses, seeks, and plays a moment more; the next open closes it.
    void PlayAWhile(CQorPlayer &p, const QStringList &files)
    {
        ASSERT_GT(p.OpenPair(files.value(0), files.value(1), nullptr), 0);
        datatrack::CCollectedTrack track = p.TakeTrack();
        graph.SetSamples(std::move(track.samples));
        gauge.SetReadings(std::move(track.speeds));
        p.Play();
        const qint64 before = p.View(0)->FramesReceived();
        EXPECT_TRUE(playertest::SpinUntil([&] { return p.View(0)->FramesReceived() >= before + 3; }));
        p.Pause();
        p.SeekMs(500, true);
        p.Play();
        QTest::qWait(80);
    }

    drivingdata::CV900Parser parser;
    drivingdata::CGSensorGraph graph;
    drivingdata::CSpeedCtrl gauge;
    CHostWindow host;
    std::unique_ptr<CQorPlayer> player;
};

TEST_F(PlayerLeakTest, TwentyRecordingsLeaveNothingAliveOnceClosed)
{
    CLeaksTracer tracer;
    ASSERT_TRUE(tracer.IsActive()) << "GST_TRACERS=leaks did not take";
    const QStringList separate = g_samples->Get("separate", {"--layout", "separate"}, 2);
    const QStringList dual = {g_samples->Get("dual", {"--layout", "dual"}, 2).value(0)};

    // Separate files through two engines, then a two-stream file through one.
    struct Round {
        bool separate;
        QStringList files;
    } const rounds[] = {{true, separate}, {false, dual}};
    for (const Round &round : rounds) {
        SCOPED_TRACE(round.separate ? "separate" : "dual");
        CQorPlayer &p = MakePlayer(round.separate);
        // The first recording of a process sets up what lives as long as the
        // process (plugins, clocks, type registrations); count from after it.
        PlayAWhile(p, round.files);
        p.Stop();
        QTest::qWait(50);
        tracer.StartTracking();
        for (int i = 0; i < 10; ++i)
            PlayAWhile(p, round.files);
        p.Stop();
        // Queued picture deliveries of the last recording run and go.
        QTest::qWait(100);
        const QMap<QString, int> alive = tracer.CreatedAndAlive();
        QStringList leaked;
        for (auto it = alive.begin(); it != alive.end(); ++it)
            leaked << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
        EXPECT_TRUE(leaked.isEmpty()) << leaked.join(", ").toStdString();
        if (!leaked.isEmpty())
            tracer.Log();
        tracer.StopTracking();
        player.reset();
    }
}

} // namespace
