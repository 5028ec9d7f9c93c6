// The media engine on real sample recordings: building the pipeline shapes,
// control results and states, positions against the frame code drawn into
// every picture, rate, end of playback, brightness and the data track.

#include "MediaTestSupport.h"

#include "playback/CMediaEngine.h"
#include "playback/CMediaGraph.h"

#include <QElapsedTimer>

using namespace playback;
using mediatest::CRecordingTarget;
using mediatest::FrameAt;
using mediatest::ReadFrameCode;
using mediatest::Spin;

namespace
{

constexpr int kFps = 30;
constexpr int kSeconds = 4;

// Sample recordings, each written on first use (ctest runs every test in a
// process of its own).
struct Samples {
    QTemporaryDir dir;
    QString single; // one camera, AAC
    QString dual;   // front and rear tracks in one file, AAC
    QString front;  // separate files
    QString rear;
    QString pcm;    // one camera, PCM audio
    QString silent; // one camera, no audio
};

Samples *g_samples = nullptr;

QStringList Make(const QString &name, const QStringList &options)
{
    const QStringList common{"--seconds", QString::number(kSeconds), "--size", "320x240",
                             "--fps",     QString::number(kFps)};
    return mediatest::MakeSample(g_samples->dir.path(), name, common + options);
}

const QString &Sample(QString Samples::*file)
{
    QString &path = g_samples->*file;
    if (!path.isEmpty())
        return path;
    if (file == &Samples::single)
        path = Make("single", {"--layout", "single"}).value(0);
    else if (file == &Samples::dual)
        path = Make("dual", {"--layout", "dual"}).value(0);
    else if (file == &Samples::pcm)
        path = Make("pcm", {"--layout", "single", "--audio", "pcm"}).value(0);
    else if (file == &Samples::silent)
        path = Make("silent", {"--layout", "single", "--audio", "none"}).value(0);
    else {
        const QStringList files = Make("separate", {"--layout", "separate"});
        g_samples->front = files.value(0);
        g_samples->rear = files.value(1);
    }
    return path;
}

class MediaEngineTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { g_samples = new Samples; }
    static void TearDownTestSuite()
    {
        delete g_samples;
        g_samples = nullptr;
    }

    // Opens a file on engine with mode and the test's targets.
    void OpenOn(CMediaEngine &engine, int mode, const QString &path)
    {
        engine.Attach(mode, &target1, mode == 2 ? &target2 : nullptr);
        ASSERT_EQ(engine.Open(path), 1) << path.toStdString();
    }

    // Current picture of a stream, read as its frame code.
    static mediatest::FrameCode Grabbed(CMediaEngine &engine, int which)
    {
        QImage image;
        EXPECT_EQ(engine.GrabFrame(which, image), 1);
        return ReadFrameCode(image);
    }

    CRecordingTarget target1;
    CRecordingTarget target2;
};

TEST_F(MediaEngineTest, ComponentsNeedTheGraphObject)
{
    CMediaEngine engine;
    EXPECT_EQ(engine.CheckComponents(), -1);
    engine.Attach(1, nullptr, nullptr);
    EXPECT_EQ(engine.CheckComponents(), 1);
    EXPECT_EQ(engine.GetState(), CMediaGraph::kNotBuilt);
}

TEST_F(MediaEngineTest, OneStreamShape)
{
    CMediaEngine engine;
    OpenOn(engine, 1, Sample(&Samples::single));
    const CMediaGraph *graph = engine.Graph();
    EXPECT_EQ(engine.GetState(), CMediaGraph::kStopped);
    EXPECT_EQ(engine.GetVideoStreamCount(), 1);
    EXPECT_NEAR(double(engine.GetDurationMs()), kSeconds * 1000.0, 50);
    for (const char *name :
         {CMediaGraph::kFrontDemuxerName, CMediaGraph::kFrontDecoderName, CMediaGraph::kFrontConverterName,
          CMediaGraph::kFrontSinkName, CMediaGraph::kSoundDecoderName, CMediaGraph::kSoundSinkName,
          CMediaGraph::kVolumeName})
        EXPECT_TRUE(graph->IsElementLinked(name)) << name;
    EXPECT_FALSE(graph->HasElement(CMediaGraph::kRearDecoderName));

    // The first frame is shown while the graph rests stopped: delivered on
    // the UI thread, at native size, told to stretch.
    Spin(50);
    EXPECT_EQ(target1.fitCalls, 1);
    EXPECT_EQ(target1.lastFit, IRenderTarget::Fit::Stretch);
    ASSERT_GE(target1.frames, 1);
    EXPECT_EQ(target1.framesOffUiThread, 0);
    EXPECT_EQ(target1.last.size(), QSize(320, 240));
    EXPECT_EQ(target1.last.format(), QImage::Format_RGB32);
    EXPECT_EQ(ReadFrameCode(target1.last).frame, 0);
    EXPECT_FALSE(ReadFrameCode(target1.last).rear);
}

TEST_F(MediaEngineTest, TwoStreamsInOneWindowShowOnlyTheFirst)
{
    CMediaEngine engine;
    OpenOn(engine, 1, Sample(&Samples::dual));
    const CMediaGraph *graph = engine.Graph();
    EXPECT_EQ(engine.GetVideoStreamCount(), 2);
    EXPECT_TRUE(graph->IsElementLinked(CMediaGraph::kFrontSinkName));
    EXPECT_TRUE(graph->IsElementLinked(CMediaGraph::kSoundDecoderName));
    // The second picture is dropped at the demuxer: no chain decodes it.
    EXPECT_FALSE(graph->HasElement(CMediaGraph::kRearDecoderName));
    EXPECT_FALSE(graph->HasElement(CMediaGraph::kRearSinkName));

    EXPECT_FALSE(Grabbed(engine, 0).rear);
    QImage none;
    EXPECT_EQ(engine.GrabFrame(1, none), 0);
    EXPECT_TRUE(none.isNull());
    ASSERT_EQ(engine.Play(), 1);
    Spin(300);
    EXPECT_GT(engine.GetPositionMs(), 100u);
    EXPECT_EQ(target2.frames, 0);
}

TEST_F(MediaEngineTest, TwoStreamsInTwoWindows)
{
    CMediaEngine engine;
    OpenOn(engine, 2, Sample(&Samples::dual));
    const CMediaGraph *graph = engine.Graph();
    for (const char *name :
         {CMediaGraph::kFrontDecoderName, CMediaGraph::kRearDecoderName, CMediaGraph::kFrontConverterName,
          CMediaGraph::kRearConverterName, CMediaGraph::kFrontSinkName, CMediaGraph::kRearSinkName})
        EXPECT_TRUE(graph->IsElementLinked(name)) << name;
    EXPECT_FALSE(graph->HasElement(CMediaGraph::kRearDemuxerName)) << "the file is opened once";

    ASSERT_EQ(engine.SeekMs(1550), 1);
    const auto front = Grabbed(engine, 0);
    const auto rear = Grabbed(engine, 1);
    EXPECT_FALSE(front.rear);
    EXPECT_TRUE(rear.rear);
    EXPECT_EQ(front.frame, FrameAt(1550, kFps));
    EXPECT_EQ(rear.frame, FrameAt(1550, kFps));

    ASSERT_EQ(engine.Play(), 1);
    Spin(400);
    ASSERT_EQ(engine.Pause(), 1);
    Spin(50);
    EXPECT_GT(target1.frames, 5);
    EXPECT_GT(target2.frames, 5);
    EXPECT_EQ(target1.framesOffUiThread + target2.framesOffUiThread, 0);
    // Both pictures stay in step while they play (pausing may catch one sink
    // just before its next frame).
    EXPECT_NEAR(Grabbed(engine, 0).frame, Grabbed(engine, 1).frame, 1);
}

// A front and a rear file are two branches of one pipeline: one seek puts
// both pictures on the same frame, and the sound is the front's.
TEST_F(MediaEngineTest, SeparateFrontAndRearFilesInOnePipeline)
{
    CMediaEngine engine;
    engine.Attach(2, &target1, &target2);
    ASSERT_EQ(engine.Open(Sample(&Samples::front), Sample(&Samples::rear)), 1);
    EXPECT_TRUE(engine.HasRearFile());
    const CMediaGraph *graph = engine.Graph();
    for (const char *name :
         {CMediaGraph::kFrontDemuxerName, CMediaGraph::kRearDemuxerName, CMediaGraph::kFrontSinkName,
          CMediaGraph::kRearSinkName, CMediaGraph::kSoundSinkName})
        EXPECT_TRUE(graph->IsElementLinked(name)) << name;
    ASSERT_EQ(engine.SeekMs(2100), 1);
    EXPECT_FALSE(Grabbed(engine, 0).rear);
    EXPECT_TRUE(Grabbed(engine, 1).rear);
    EXPECT_EQ(Grabbed(engine, 0).frame, FrameAt(2100, kFps));
    EXPECT_EQ(Grabbed(engine, 1).frame, FrameAt(2100, kFps));

    // A rear file that is not a recording is left out; the front plays.
    ASSERT_EQ(engine.Open(Sample(&Samples::front), Sample(&Samples::front) + ".missing"), 1);
    EXPECT_FALSE(engine.HasRearFile());
    EXPECT_FALSE(engine.Graph()->HasElement(CMediaGraph::kRearSinkName));
}

// PCM is played without a decoder; without audio there is no audio chain.
// Both play with a running clock.
TEST_F(MediaEngineTest, AudioChains)
{
    struct Case {
        const char *name;
        QString Samples::*file;
        bool audioRenderer;
    } const cases[] = {
        {"aac", &Samples::single, true},
        {"pcm", &Samples::pcm, true},
        {"none", &Samples::silent, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CMediaEngine engine;
        OpenOn(engine, 1, Sample(c.file));
        const CMediaGraph *graph = engine.Graph();
        EXPECT_EQ(graph->HasElement(CMediaGraph::kSoundDecoderName), std::string(c.name) == "aac");
        EXPECT_EQ(graph->IsElementLinked(CMediaGraph::kSoundSinkName), c.audioRenderer);
        EXPECT_EQ(graph->IsElementLinked(CMediaGraph::kVolumeName), c.audioRenderer);
        ASSERT_EQ(engine.Play(), 1);
        QElapsedTimer wall;
        wall.start();
        EXPECT_EQ(engine.GetState(), CMediaGraph::kRunning);
        Spin(500);
        // Against the time that really passed: a loaded machine may wake
        // the test late.
        EXPECT_NEAR(double(engine.GetPositionMs()), double(wall.elapsed()), 150.0);
    }
}

// The picture after a seek is the frame at the position, paused or after
// playing; the position reads back as sought.
TEST_F(MediaEngineTest, SeekShowsTheFrameAtThePosition)
{
    CMediaEngine engine;
    OpenOn(engine, 1, Sample(&Samples::single));
    for (int ms : {1234, 0, 3999, 2500, 17}) {
        SCOPED_TRACE(ms);
        ASSERT_EQ(engine.SeekMs(ms), 1);
        EXPECT_NEAR(double(engine.GetPositionMs()), ms, 1.0);
        EXPECT_EQ(Grabbed(engine, 0).frame, FrameAt(ms, kFps));
    }
    ASSERT_EQ(engine.SeekMs(500), 1);
    ASSERT_EQ(engine.Play(), 1);
    QElapsedTimer wall;
    wall.start();
    Spin(400);
    ASSERT_EQ(engine.Pause(), 1);
    const double played = double(wall.elapsed());
    const uint64_t position = engine.GetPositionMs();
    EXPECT_NEAR(double(position), 500.0 + played, 150.0);
    EXPECT_NEAR(Grabbed(engine, 0).frame, FrameAt(int64_t(position), kFps), 1);
    // Seeking beyond the end lands on the duration, before 0 on 0.
    ASSERT_EQ(engine.SeekMs(-5000), 1);
    EXPECT_EQ(engine.GetPositionMs(), 0u);
    ASSERT_EQ(engine.SeekMs(60000), 1);
    EXPECT_EQ(engine.GetPositionMs(), engine.GetDurationMs());
}

TEST_F(MediaEngineTest, RelativeSteps)
{
    CMediaEngine engine;
    OpenOn(engine, 1, Sample(&Samples::single));
    // Only while running or paused.
    EXPECT_EQ(engine.StepForward(1.0), 0);
    ASSERT_EQ(engine.Pause(), 1);
    ASSERT_EQ(engine.SeekMs(1500), 1);

    ASSERT_EQ(engine.StepForward(1.0), 1);
    EXPECT_NEAR(double(engine.GetPositionMs()), 2500.0, 1.0);
    EXPECT_EQ(Grabbed(engine, 0).frame, FrameAt(2500, kFps));
    ASSERT_EQ(engine.StepBack(0.5), 1);
    EXPECT_NEAR(double(engine.GetPositionMs()), 2000.0, 1.0);
    EXPECT_EQ(Grabbed(engine, 0).frame, FrameAt(2000, kFps));
    ASSERT_EQ(engine.StepBack(10.0), 1);
    EXPECT_EQ(engine.GetPositionMs(), 0u);
    EXPECT_EQ(Grabbed(engine, 0).frame, 0);
    ASSERT_EQ(engine.StepForward(10.0), 1);
    EXPECT_EQ(engine.GetPositionMs(), engine.GetDurationMs());
}

// Stream time against wall time: the position moves at the rate, and the
// picture at the position stays the frame of the position.
TEST_F(MediaEngineTest, RatePlaysAtThatRate)
{
    for (float rate : {0.5f, 1.0f, 2.0f}) {
        SCOPED_TRACE(rate);
        CMediaEngine engine;
        OpenOn(engine, 1, Sample(&Samples::single));
        ASSERT_EQ(engine.SetRate(rate), 1);
        ASSERT_EQ(engine.Play(), 1);
        Spin(100);
        const uint64_t start = engine.GetPositionMs();
        QElapsedTimer wall;
        wall.start();
        Spin(1000);
        const double streamMs = double(engine.GetPositionMs() - start);
        const double wallMs = double(wall.elapsed());
        EXPECT_NEAR(streamMs / wallMs, rate, 0.15 * rate);
        ASSERT_EQ(engine.Pause(), 1);
        EXPECT_NEAR(Grabbed(engine, 0).frame, FrameAt(int64_t(engine.GetPositionMs()), kFps), 1);
    }
}

// A pause and a seek right after a start at another rate keep that rate (it
// is never applied twice). The file is longer than the queues hold, so that
// the demuxer is still at work when the seek comes.
TEST_F(MediaEngineTest, RateHoldsThroughASeekRightAfterTheStart)
{
    const QString path = Make("long", {"--layout", "single", "--seconds", "12"}).value(0);
    CMediaEngine engine;
    OpenOn(engine, 1, path);
    ASSERT_EQ(engine.SetRate(2.0f), 1);
    ASSERT_EQ(engine.Play(), 1);
    ASSERT_EQ(engine.Pause(), 1);
    ASSERT_EQ(engine.SeekMs(int32_t(engine.GetPositionMs())), 1);
    ASSERT_EQ(engine.Play(), 1);
    Spin(100);
    const uint64_t start = engine.GetPositionMs();
    QElapsedTimer wall;
    wall.start();
    Spin(800);
    const double streamMs = double(engine.GetPositionMs() - start);
    EXPECT_NEAR(streamMs / double(wall.elapsed()), 2.0, 0.3);
}

TEST_F(MediaEngineTest, RateIsClampedWhenPlayed)
{
    CMediaEngine engine;
    EXPECT_EQ(engine.SetRate(2.0f), 0); // no graph
    OpenOn(engine, 1, Sample(&Samples::single));
    struct Case {
        float stored;
        float played;
    } const cases[] = {{3.0f, 2.0f}, {0.25f, 0.5f}, {1.0f, 1.0f}, {1.5f, 1.5f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(engine.SetRate(c.stored), 1);
        ASSERT_EQ(engine.Play(), 1);
        EXPECT_FLOAT_EQ(engine.Graph()->Rate(), c.played);
        EXPECT_DOUBLE_EQ(engine.Graph()->AppliedRate(), c.played);
        ASSERT_EQ(engine.Pause(), 1);
    }
    // A rate change while running pauses, and runs again.
    ASSERT_EQ(engine.Play(), 1);
    ASSERT_EQ(engine.SetRate(0.5f), 1);
    EXPECT_EQ(engine.GetState(), CMediaGraph::kRunning);
    EXPECT_DOUBLE_EQ(engine.Graph()->AppliedRate(), 0.5);
}

// After the end of the stream the position is the duration; Play starts
// over from the beginning.
TEST_F(MediaEngineTest, EndOfPlayback)
{
    CMediaEngine engine;
    OpenOn(engine, 1, Sample(&Samples::single));
    ASSERT_EQ(engine.SeekMs(kSeconds * 1000 - 300), 1);
    ASSERT_EQ(engine.Play(), 1);
    QElapsedTimer wait;
    wait.start();
    while (engine.GetPositionMs() < engine.GetDurationMs() && wait.elapsed() < 5000)
        Spin(20);
    EXPECT_EQ(engine.GetPositionMs(), engine.GetDurationMs());
    EXPECT_LT(wait.elapsed(), 2000);
    ASSERT_EQ(engine.Stop(), 1);
    EXPECT_EQ(engine.GetPositionMs(), engine.GetDurationMs());
    ASSERT_EQ(engine.Play(), 1);
    Spin(200);
    EXPECT_LT(engine.GetPositionMs(), 1000u);
    EXPECT_GT(engine.GetPositionMs(), 0u);
}

TEST_F(MediaEngineTest, StatesAndWrongStates)
{
    CMediaEngine engine;
    OpenOn(engine, 1, Sample(&Samples::single));
    EXPECT_EQ(engine.GetState(), CMediaGraph::kStopped);
    EXPECT_EQ(engine.Stop(), 0); // only from running or paused
    ASSERT_EQ(engine.Play(), 1);
    EXPECT_EQ(engine.GetState(), CMediaGraph::kRunning);
    EXPECT_EQ(engine.Play(), 0); // already running
    ASSERT_EQ(engine.Pause(), 1);
    EXPECT_EQ(engine.GetState(), CMediaGraph::kPaused);
    ASSERT_EQ(engine.Stop(), 1);
    EXPECT_EQ(engine.GetState(), CMediaGraph::kStopped);
    ASSERT_EQ(engine.Close(), 1);
    EXPECT_EQ(engine.GetState(), -1);
}

// Without a graph nothing happens; most operations report success.
TEST_F(MediaEngineTest, OperationsWithoutAGraph)
{
    CMediaEngine engine;
    char buffer[16];
    int length = sizeof buffer;
    int32_t timeMs = 0;
    QImage image;
    EXPECT_EQ(engine.GetState(), -1);
    EXPECT_EQ(engine.GetPositionMs(), 0u);
    EXPECT_EQ(engine.GetDurationMs(), 0u);
    EXPECT_EQ(engine.GetVideoStreamCount(), 0);
    EXPECT_EQ(engine.Play(), 1);
    EXPECT_EQ(engine.Pause(), 1);
    EXPECT_EQ(engine.Stop(), 1);
    EXPECT_EQ(engine.SeekMs(100), 1);
    EXPECT_EQ(engine.StepBack(1), 0);
    EXPECT_EQ(engine.StepForward(1), 0);
    EXPECT_EQ(engine.SetRate(1.0f), 0);
    EXPECT_EQ(engine.ReadDataLine(buffer, length, timeMs), 1);
    EXPECT_EQ(engine.GrabFrame(0, image), 0);
    EXPECT_EQ(engine.SetPictureValue(1, 100), 1);
    EXPECT_EQ(engine.PictureValue(), 0); // not stored without a graph
    engine.Repaint();
    EXPECT_EQ(engine.Close(), 1);
}

TEST_F(MediaEngineTest, OpenPreconditions)
{
    CMediaEngine engine;
    // No window 1: fails at once.
    engine.Attach(1, nullptr, nullptr);
    EXPECT_EQ(engine.Open(Sample(&Samples::single)), 0);
    EXPECT_EQ(engine.GetState(), CMediaGraph::kNotBuilt);

    OpenOn(engine, 1, Sample(&Samples::single));
    // A null path fails and keeps the open graph; an empty one replaces it.
    EXPECT_EQ(engine.Open(QString()), 0);
    EXPECT_EQ(engine.GetState(), CMediaGraph::kStopped);
    EXPECT_EQ(engine.Open(QStringLiteral("")), 0);
    EXPECT_EQ(engine.GetState(), -1);

    // The platform's path limit, not Windows' 260 characters.
    const QString longName = QDir(g_samples->dir.path()).filePath(QString(250, QLatin1Char('a')) + ".MP4");
    ASSERT_TRUE(QFile::copy(Sample(&Samples::single), longName));
    EXPECT_EQ(engine.Open(longName), 1);
    EXPECT_EQ(engine.Open(QStringLiteral("/") + QString(5000, QLatin1Char('b'))), 0);
}

// Brightness changes the paused picture at once, and is applied again at the
// next open when asked to.
TEST_F(MediaEngineTest, BrightnessChangesTheGrabbedFrame)
{
    CMediaEngine engine;
    OpenOn(engine, 1, Sample(&Samples::single));
    ASSERT_EQ(engine.SeekMs(1000), 1);
    QImage neutral, bright, dark;
    ASSERT_EQ(engine.GrabFrame(0, neutral), 1);
    ASSERT_EQ(engine.SetPictureValue(1, 120), 1);
    EXPECT_EQ(engine.PictureValue(), 120);
    ASSERT_EQ(engine.GrabFrame(0, bright), 1);
    ASSERT_EQ(engine.SetPictureValue(1, -120), 1);
    ASSERT_EQ(engine.GrabFrame(0, dark), 1);
    const double level = mediatest::MeanLevel(neutral);
    EXPECT_GT(mediatest::MeanLevel(bright), level + 40);
    EXPECT_LT(mediatest::MeanLevel(dark), level - 40);
    EXPECT_EQ(engine.GetPositionMs(), 1000u);      // the picture was redrawn in place
    EXPECT_EQ(engine.SetPictureValue(2, -120), 0); // no second stream

    engine.SetApplyPictureAtOpen(true);
    ASSERT_EQ(engine.Open(Sample(&Samples::single)), 1);
    QImage reopened;
    ASSERT_EQ(engine.GrabFrame(0, reopened), 1);
    QImage plainFirst;
    CMediaEngine plain;
    CRecordingTarget other;
    plain.Attach(1, &other, nullptr);
    ASSERT_EQ(plain.Open(Sample(&Samples::single)), 1);
    ASSERT_EQ(plain.GrabFrame(0, plainFirst), 1);
    EXPECT_LT(mediatest::MeanLevel(reopened), mediatest::MeanLevel(plainFirst) - 40);
}

TEST_F(MediaEngineTest, RepaintShowsTheLastFrameAgain)
{
    CMediaEngine engine;
    OpenOn(engine, 2, Sample(&Samples::dual));
    Spin(50);
    const int before1 = target1.frames;
    const int before2 = target2.frames;
    ASSERT_GE(before1, 1);
    engine.Repaint();
    EXPECT_EQ(target1.frames, before1 + 1);
    EXPECT_EQ(target2.frames, before2 + 1);
    EXPECT_FALSE(ReadFrameCode(target2.last).frame < 0);
    EXPECT_TRUE(ReadFrameCode(target2.last).rear);
}

TEST_F(MediaEngineTest, GrabbedFrameIsACopyOfItsOwn)
{
    CMediaEngine engine;
    OpenOn(engine, 1, Sample(&Samples::single));
    QImage image;
    ASSERT_EQ(engine.GrabFrame(0, image), 1);
    EXPECT_EQ(image.size(), QSize(320, 240));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(engine.GrabFrame(2, image), 0);
    engine.Close();
    // Still readable after the pipeline is gone.
    EXPECT_EQ(ReadFrameCode(image).frame, 0);
}

// The lines of the data track in order with their media times, then 38.
TEST_F(MediaEngineTest, DataTrackLines)
{
    CMediaEngine engine;
    OpenOn(engine, 1, Sample(&Samples::single));
    int gsensor = 0, gps = 0, others = 0;
    int32_t lastTime = -1;
    int result = 0;
    for (int i = 0; i < 1000; ++i) {
        char buffer[1024];
        int length = sizeof buffer;
        int32_t timeMs = -1;
        result = engine.ReadDataLine(buffer, length, timeMs);
        if (result != 0)
            break;
        ASSERT_GT(length, 0);
        EXPECT_GE(timeMs, lastTime);
        lastTime = timeMs;
        if (buffer[0] == 'M' && length == 4)
            ++gsensor;
        else if (buffer[0] == 'G')
            ++gps;
        else
            ++others;
    }
    EXPECT_EQ(result, 38);
    EXPECT_EQ(gsensor, kSeconds * 10);
    EXPECT_EQ(gps, kSeconds);
    EXPECT_EQ(others, 0);
    EXPECT_LT(lastTime, kSeconds * 1000);

    // A short buffer takes the first bytes of the line.
    engine.Open(Sample(&Samples::single));
    char small[2];
    int length = sizeof small;
    int32_t timeMs = -1;
    ASSERT_EQ(engine.ReadDataLine(small, length, timeMs), 0);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(small[0], 'M');
    EXPECT_EQ(timeMs, 0);
}

TEST_F(MediaEngineTest, VolumeIsKeptAcrossOpens)
{
    CMediaEngine engine;
    engine.SetVolume(40);
    OpenOn(engine, 1, Sample(&Samples::single));
    EXPECT_EQ(engine.Volume(), 40);
    EXPECT_NEAR(engine.Graph()->Volume(), 0.4, 1e-6);
    engine.SetVolume(150);
    EXPECT_DOUBLE_EQ(engine.Graph()->Volume(), 1.0);
}

} // namespace
