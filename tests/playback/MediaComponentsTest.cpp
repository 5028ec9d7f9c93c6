// Missing media components, simulated by taking their features out of this
// process's registry: the probe codes, and what a build does without them.
// One test, in this order, since every step removes more.

#include "MediaTestSupport.h"

#include "playback/CMediaEngine.h"
#include "playback/CMediaGraph.h"
#include "playback/GstRef.h"

using namespace playback;

namespace
{

void RemoveFeature(const char *name)
{
    GstRegistry *registry = gst_registry_get();
    CGstRef<GstPluginFeature> feature(gst_registry_lookup_feature(registry, name), RefMode::Adopt);
    ASSERT_TRUE(feature) << name;
    gst_registry_remove_feature(registry, feature.get());
}

TEST(MediaComponentsTest, ProbeCodesAndBuildsWithoutComponents)
{
    QTemporaryDir dir;
    const QStringList common{"--seconds", "2", "--size", "320x240", "--layout", "single"};
    const QString aac = mediatest::MakeSample(dir.path(), "aac", common).value(0);
    const QString pcm =
        mediatest::MakeSample(dir.path(), "pcm", common + QStringList{"--audio", "pcm"}).value(0);
    ASSERT_FALSE(aac.isEmpty());
    ASSERT_FALSE(pcm.isEmpty());

    mediatest::CRecordingTarget target;
    CMediaEngine engine;
    engine.Attach(1, &target, nullptr);
    ASSERT_EQ(engine.CheckComponents(), 1);

    // No audio output at all (the named sink does not exist, the silent
    // fallback is gone): the file opens and plays without sound.
    qputenv("GST_AUDIO_SINK_OVERRIDE", "nosuchaudiosink");
    RemoveFeature("fakeaudiosink");
    ASSERT_EQ(engine.Open(aac), 1);
    EXPECT_FALSE(engine.Graph()->HasElement(CMediaGraph::kSoundSinkName));
    ASSERT_EQ(engine.Play(), 1);
    mediatest::Spin(300);
    EXPECT_GT(engine.GetPositionMs(), 100u);
    engine.Close();
    engine.Attach(1, &target, nullptr); // a graph object again, for the probe

    // Without the AAC decoder AAC files fail to open, PCM files still play.
    RemoveFeature("avdec_aac");
    EXPECT_EQ(engine.CheckComponents(), -3);
    EXPECT_EQ(engine.Open(aac), 0);
    EXPECT_EQ(engine.Open(pcm), 1);

    RemoveFeature("videobalance");
    EXPECT_EQ(engine.CheckComponents(), -3); // the first missing component counts
    EXPECT_EQ(engine.Open(pcm), 0);
    EXPECT_EQ(engine.CheckComponents(), -1); // the failed open left no graph object
    engine.Attach(1, &target, nullptr);
    RemoveFeature("avdec_h264");
    EXPECT_EQ(engine.CheckComponents(), -2);
    RemoveFeature("qtdemux");
    EXPECT_EQ(engine.CheckComponents(), -1);
}

} // namespace
