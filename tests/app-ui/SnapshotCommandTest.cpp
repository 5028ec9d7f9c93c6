// dashplay-cli snapshot: the main window's picture of a paused recording,
// written by the real tool with the shipped skin.
#include "MainWindowTestSupport.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

namespace
{

using namespace apptest;

struct ToolRun {
    // Stays -1 when the tool times out or crashes. No test here expects -1, so either case fails
    // the status check.
    int status = -1;
    QByteArray out;
    QByteArray err;
};

class SnapshotCommand : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // directory to write in.
        ASSERT_TRUE(m_home.isValid());
        SampleFolder();
    }

    // Runs the tool with a home of its own, as its user would.
    ToolRun Run(const QStringList &args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_qs, m_home.path());
        env.insert(u"XDG_CONFIG_HOME"_qs, m_home.filePath(u"config"_qs));
        // The platform set for the test process must not reach the tool, which has to work without
        // that variable.
        env.remove(u"QT_QPA_PLATFORM"_qs);
        process.setProcessEnvironment(env);
        process.start(testsupport::BinPath(u"dashplay-cli"_qs), QStringList{u"snapshot"_qs} + args);
        ToolRun run;
        // Also false when the program could not be started. The run returned then still has status
        // -1 and empty output.
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        // After a crash exitCode() means nothing, so it is not passed on.
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

    QString Out(const QString &name) const { return m_home.filePath(name); }

    QTemporaryDir m_home;
};

TEST_F(SnapshotCommand, WritesTheWholeWindowWithThePictures)
{
    // Must agree with the XDG_CONFIG_HOME that Run sets, or the tool would not meet this file.
    const QString user = m_home.filePath(u"config/dashplay/dashplay.conf"_qs);
    QDir().mkpath(QFileInfo(user).path());
    QFile settings(user);
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Config]\nVolume=30\n");
    // Closing flushes the text to disk before the tool starts, and lets the same QFile be opened
    // again for reading at the end.
    settings.close();

    const QString front = SampleFronts()[0];
    const ToolRun run = Run({front, u"--at"_qs, u"1.5"_qs, Out(u"still.jpg"_qs)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, (Out(u"still.jpg"_qs) + u'\n').toUtf8());
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString(); // only its own output

    QFile file(Out(u"still.jpg"_qs));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(3).startsWith("\xFF\xD8\xFF")); // JPEG
    const QImage still(Out(u"still.jpg"_qs), "JPG");
    ASSERT_EQ(still.size(), QSize(1280, 720)); // the main window of the shipped skin
    // The pictures are there: the front view shows the sample's sky, blue at
    // its top, and the rear view its evening sky, red-brown.
    const QColor sky = still.pixelColor(420, 60);
    // The margin keeps a grey or empty view from passing: with red at 100, blue must be at least
    // 141.
    EXPECT_GT(sky.blue(), sky.red() + 40) << sky.name().toStdString();
    const QColor rearSky = still.pixelColor(1200, 60);
    EXPECT_GT(rearSky.red(), rearSky.blue() + 40) << rearSky.name().toStdString();

    // The user's settings were read, not written.
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), QByteArray("[Config]\nVolume=30\n"));
}

TEST_F(SnapshotCommand, NameWithoutExtensionGetsTheSkinsOne)
{
    const ToolRun run = Run({SampleFronts()[1], u"--at"_qs, u"0"_qs, Out(u"still"_qs)});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, (Out(u"still.jpg"_qs) + u'\n').toUtf8());
    EXPECT_FALSE(QImage(Out(u"still.jpg"_qs), "JPG").isNull());
}

TEST_F(SnapshotCommand, FailuresAreOneLineAndWriteNothing)
{
    // The broken recording lies in the same directory as the pictures, but its suffix keeps it out
    // of the *.jpg check at the end.
    QFile broken(Out(u"20170628_090000_NF.MP4"_qs));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(2048, 'x'));
    broken.close();
    // Status 1 goes with a recording that exists but gives no picture, status 2 with arguments
    // refused as given. Each row names its own output file, so a leftover picture tells which row
    // wrote it.
    const struct {
        QStringList args;
        int status;
        const char *says;
    } cases[] = {
        {{SampleFronts()[0], u"--at"_qs, u"9"_qs, Out(u"a.jpg"_qs)}, 1, "past the end"},
        {{broken.fileName(), u"--at"_qs, u"0"_qs, Out(u"b.jpg"_qs)}, 1, "cannot open the recording"},
        {{Out(u"none.MP4"_qs), u"--at"_qs, u"0"_qs, Out(u"c.jpg"_qs)}, 2, "none.MP4 does not exist"},
        {{SampleFronts()[0], Out(u"d.jpg"_qs)}, 2, "usage:"},
        {{SampleFronts()[0], u"--at"_qs, u"-1"_qs, Out(u"e.jpg"_qs)}, 2, "--at takes"},
        {{SampleFronts()[0], u"--at"_qs, u"1"_qs, Out(u"f.jpg"_qs), u"--pack"_qs, Out(u"none.qor"_qs)},
         2,
         "none.qor does not exist"},
    };
    for (const auto &c : cases) {
        const ToolRun run = Run(c.args);
        const std::string what = c.args.join(u' ').toStdString();
        EXPECT_EQ(run.status, c.status) << what;
        EXPECT_TRUE(run.out.isEmpty()) << what;
        // Counts line ends, so an empty message fails as well as a second line, and the usage text
        // too has to fit on one line.
        EXPECT_EQ(run.err.count('\n'), 1) << what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << what << ": " << run.err.toStdString();
    }
    // Looks once after all the rows, and only at the top of the home directory, where every row's
    // output path points.
    EXPECT_TRUE(QDir(m_home.path()).entryList({u"*.jpg"_qs}).isEmpty());
}

} // namespace
