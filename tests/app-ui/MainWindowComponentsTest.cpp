// Start-up with media components missing: the skin says which, and the
// window starts all the same. Each case needs a media framework that has not
// started yet in its process (ctest runs every case on its own); the
// framework is pointed at a folder that holds only some of its plug-ins.
#include "MainWindowTestSupport.h"

#include "skin/model/CSkinText.h"

#include <gst/gst.h>

#include <QDir>
#include <QFile>

namespace
{

using namespace apptest;

class MainWindowComponents : public MainWindowTest
{
protected:
    // Only the named plug-ins of the system's folder; the framework reads
    // them alone, into a registry of its own (and loads nothing else, whose
    // leaks sanitizer builds would report).
    void UsePluginsOnly(const QStringList &plugins)
    {
        if (gst_is_initialized())
            GTEST_SKIP() << "the media framework started earlier in this process; run this case alone";
        ASSERT_TRUE(m_plugins.isValid());
        const QDir system(QStringLiteral(DASHPLAY_GST_PLUGINS_DIR));
        for (const QString &name : plugins)
            ASSERT_TRUE(QFile::link(system.filePath(name), m_plugins.filePath(name))) << name.toStdString();
        qputenv("GST_PLUGIN_SYSTEM_PATH_1_0", m_plugins.path().toLocal8Bit());
        qputenv("GST_PLUGIN_PATH_1_0", "");
        qputenv("GST_REGISTRY_1_0", m_plugins.filePath(u"registry.bin"_qs).toLocal8Bit());
        qputenv("GST_REGISTRY_FORK", "no");
    }

    void ExpectStartedWithMessage(const char *textName)
    {
        auto window = Start();
        EXPECT_EQ(window->Outcome(), app::StartupOutcome::Running);
        ASSERT_EQ(m_boxes.shown.size(), 1u) << m_boxes.Texts().join(u'|').toStdString();
        const skin::CSkinText *text = window->Skin().GetText(QString::fromLatin1(textName));
        const skin::CSkinText *caption = window->Skin().GetText(u"err_title"_qs);
        ASSERT_NE(text, nullptr);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(m_boxes.shown[0].text, text->text);
        EXPECT_EQ(m_boxes.shown[0].caption, caption->text);
        EXPECT_EQ(m_boxes.shown[0].flags & skin::kMbIconMask, unsigned(skin::kMbIconError));
        // Playback then fails to open, with its own message.
        m_boxes.shown.clear();
        window->ListAndPlay(SampleFronts());
        EXPECT_NE(window->Player()->GetState(), playback::CQorPlayer::kStatePlaying);
    }

    QTemporaryDir m_plugins;
};

TEST_F(MainWindowComponents, NoDemuxerShowsTheSourceMessage)
{
    UsePluginsOnly({});
    ExpectStartedWithMessage("src_filter_error");
}

TEST_F(MainWindowComponents, NoDecoderShowsTheVideoCodecMessage)
{
    // The source and the demuxer, but no decoder.
    UsePluginsOnly({u"libgstcoreelements.so"_qs, u"libgstisomp4.so"_qs});
    ExpectStartedWithMessage("video_codec_error");
}

} // namespace
