// cmake --install into a temporary prefix: what lands where, and the
// installed player and tool find their files in the installed layout.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace
{

// A status of -1 marks a run without a normal exit: it could not start, ran out of time or
// crashed. Out and err are filled once the program has ended by itself.
struct Finished {
    int status = -1;
    QByteArray out, err;
};

// Blocks until the program ends or timeoutMs has passed. The temporary folder as working directory
// keeps a relative path from reaching files of the build or source tree by chance. A program that
// fails to start takes the same branch as one that times out, since waitForFinished returns false
// for both.
Finished RunProgram(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                    int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(QDir::tempPath());
    process.start(program, args);
    Finished done;
    if (!process.waitForFinished(timeoutMs)) {
        // The second wait lets the killed process end before QProcess is destroyed. Its partial
        // output is dropped and the default status of -1 goes back.
        process.kill();
        process.waitForFinished();
        return done;
    }
    // exitCode means something only after a normal exit, so a crash becomes -1 and cannot pass for
    // the 0 or 2 that the tests expect.
    done.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    done.out = process.readAllStandardOutput();
    done.err = process.readAllStandardError();
    return done;
}

// One installation serves the whole suite, because installing is slow and the tests only read it.
// What a test or the programs it starts write goes to m_home, which is new for each test.
class Install : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_prefix = new QTemporaryDir;
        // The --prefix argument overrides the prefix the build was configured with, so the install
        // goes to the temporary folder and not to the system.
        const Finished install = RunProgram(
            QStringLiteral(DASHPLAY_CMAKE),
            {u"--install"_qs, QStringLiteral(DASHPLAY_BUILD_DIR), u"--prefix"_qs, s_prefix->path()},
            QProcessEnvironment::systemEnvironment(), 120000);
        // The result is only recorded here; SetUp turns a failed install into a failure of each
        // test, and googletest then skips the test's body.
        s_installed = install.status == 0;
        if (!s_installed)
            std::fprintf(stderr, "%s\n", install.err.constData());
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the installed tree from the disk.
        delete s_prefix;
        s_prefix = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_installed);
        ASSERT_TRUE(m_home.isValid());
    }

    static QString Installed(const QString &relative) { return s_prefix->filePath(relative); }

    // The environment of a user of the installed programs, away from the build.
    QProcessEnvironment UserEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // HOME and XDG_CONFIG_HOME both lead into m_home, so settings of the account that runs the
        // tests are kept out. Without QT_QPA_PLATFORM, a platform chosen for the test run does not
        // reach the installed programs.
        env.insert(u"HOME"_qs, m_home.path());
        env.insert(u"XDG_CONFIG_HOME"_qs, m_home.filePath(u"config"_qs));
        env.remove(u"QT_QPA_PLATFORM"_qs);
        return env;
    }

    static QTemporaryDir *s_prefix;
    static bool s_installed;
    QTemporaryDir m_home;
};

QTemporaryDir *Install::s_prefix = nullptr;
bool Install::s_installed = false;

TEST_F(Install, LaysOutProgramsAndTheirFiles)
{
    for (const char *path : {"bin/dashplay", "bin/dashplay-cli"})
        EXPECT_TRUE(QFileInfo(Installed(QString::fromLatin1(path))).isExecutable()) << path;
    for (const char *path :
         {"share/dashplay/dashplay.xml", "share/dashplay/default.qor", "share/dashplay/Report.src",
          "share/applications/dashplay.desktop", "share/icons/hicolor/scalable/apps/dashplay.svg"})
        EXPECT_TRUE(QFileInfo(Installed(QString::fromLatin1(path))).isFile()) << path;
    // One picture is enough here. A missing folder also gives an empty list and so fails.
    EXPECT_FALSE(QDir(Installed(u"share/dashplay/skin"_qs)).entryList({u"*.png"_qs}).isEmpty());

    QFile desktop(Installed(u"share/applications/dashplay.desktop"_qs));
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QByteArray entry = desktop.readAll();
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n"));
    // The leading line break ties the key to the start of a line, so "TryExec=" would not match;
    // the trailing one ties down the whole value.
    EXPECT_TRUE(entry.contains("\nExec=dashplay %f\n"));
    EXPECT_TRUE(entry.contains("\nIcon=dashplay\n"));
}

TEST_F(Install, InstalledPlayerAnswersWithoutAWindow)
{
    const Finished version =
        RunProgram(Installed(u"bin/dashplay"_qs), {u"--version"_qs}, UserEnvironment(), 10000);
    EXPECT_EQ(version.status, 0);
    // The literals join at compile time, so the complete output is compared, line break included.
    EXPECT_EQ(version.out, QByteArray("dashplay " DASHPLAY_VERSION "\n"));
    EXPECT_TRUE(version.err.isEmpty());
    const Finished wrong =
        RunProgram(Installed(u"bin/dashplay"_qs), {u"--no-such"_qs}, UserEnvironment(), 10000);
    // The programs report bad arguments with 2, which differs from the -1 of a crash or timeout.
    // More text may follow the first line of the message.
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.err.startsWith("dashplay: unknown option --no-such\n"));
    const Finished missing =
        RunProgram(Installed(u"bin/dashplay"_qs), {m_home.filePath(u"none"_qs)}, UserEnvironment(), 10000);
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.err.startsWith("dashplay: not a folder or a file:"));
}

TEST_F(Install, InstalledToolFindsTheSkinInTheInstalledLayout)
{
    const QString record = m_home.filePath(u"RECORD"_qs);
    const testsupport::ProcessResult sample = testsupport::RunCli(
        {u"make-sample"_qs, record, u"--seconds"_qs, u"2"_qs, u"--size"_qs, u"320x180"_qs});
    ASSERT_EQ(sample.status, 0) << sample.err.toStdString();
    // With no match, value(0) gives an empty QFileInfo, whose empty path fails the next assertion.
    const QString front = QDir(record).entryInfoList({u"*_NF.MP4"_qs}).value(0).filePath();
    ASSERT_FALSE(front.isEmpty());
    const QString out = m_home.filePath(u"still.jpg"_qs);
    // Second 1 lies inside the sample, which is 2 seconds long.
    const Finished snapshot =
        RunProgram(Installed(u"bin/dashplay-cli"_qs), {u"snapshot"_qs, front, u"--at"_qs, u"1"_qs, out},
                   UserEnvironment(), 30000);
    ASSERT_EQ(snapshot.status, 0) << snapshot.err.toStdString();
    EXPECT_TRUE(snapshot.err.isEmpty()) << snapshot.err.toStdString();
    const QImage still(out, "JPG");
    // The still is 1280 by 720 although the recording is 320 by 180, so it is more than a copy of
    // the video frame. A missing or unreadable file gives a null image and fails here too.
    EXPECT_EQ(still.size(), QSize(1280, 720));
    // The skin's pictures came from share/dashplay/skin: the title bar is
    // the skin's graphite, not an unpainted window.
    const QColor title = still.pixelColor(640, 30);
    EXPECT_LT(title.lightness(), 80) << title.name().toStdString();
}

} // namespace
