// dashplay FOLDER as a user runs it, on the X server xvfb-run gives the test:
// the first-password dialog, typed into through the server, the main window
// playing the folder, and "close" ending the program with its settings
// written.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>

// Last: Xlib's macros clash with names in the headers above.
#include "X11Driver.h"

namespace
{

using namespace x11test;

// The command names of the processes whose parent is `pid`.
QStringList ChildNames(qint64 pid)
{
    QStringList names;
    for (const QString &entry : QDir(u"/proc"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(u"/proc/%1/stat"_qs.arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...: the name may hold spaces, the rest not.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1 && rest[1].toLongLong() == pid)
            names << QString::fromUtf8(line.mid(open + 1, close - open - 1));
    }
    return names;
}

TEST(PlayerProgram, FirstStartPlaysTheFolderAndCloseWritesTheSettings)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString record = home.filePath(u"card/RECORD"_qs);
    // The recordings are drawn offscreen; only the player needs the server.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    const testsupport::ProcessResult sample =
        testsupport::RunCli({u"make-sample"_qs, record, u"--files"_qs, u"2"_qs, u"--seconds"_qs, u"4"_qs,
                             u"--size"_qs, u"320x180"_qs});
    qputenv("QT_QPA_PLATFORM", platform);
    qputenv("DISPLAY", display);
    ASSERT_EQ(sample.status, 0) << sample.err.toStdString();

    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_qs, home.path());
    env.insert(u"XDG_CONFIG_HOME"_qs, home.filePath(u"config"_qs));
    env.insert(u"GST_AUDIO_SINK_OVERRIDE"_qs, u"fakeaudiosink"_qs);
    // In sanitizer builds the X server's GL driver keeps allocations until
    // exit (the player's own leaks are the in-process tests' business).
    env.insert(u"ASAN_OPTIONS"_qs, u"detect_leaks=0"_qs);
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::MergedChannels);
    player.start(testsupport::BinPath(u"dashplay"_qs), {home.filePath(u"card"_qs)});
    ASSERT_TRUE(player.waitForStarted());

    // The first start asks for a password (the shipped skin's set.xml).
    const QString set = WaitForWindow(u"^Set a password – dashplay$"_qs);
    ASSERT_FALSE(set.isEmpty()) << player.readAll().toStdString();
    // The web engine waits for the first picture: none of its processes yet.
    EXPECT_FALSE(ChildNames(player.processId()).join(u' ').contains(u"QtWebEngine"_qs))
        << ChildNames(player.processId()).join(u' ').toStdString();
    ClickAt(set, 180, 134); // "n_pw"
    Xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u"open sesame"_qs});
    ClickAt(set, 180, 196); // "c_pw"
    Xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u"open sesame"_qs});
    ClickAt(set, 292, 260); // "ok"

    // The main window comes up and plays; it stays up while it plays.
    const QString main = WaitForWindow(u"^dashplay( – .*)?$"_qs);
    ASSERT_FALSE(main.isEmpty()) << player.readAll().toStdString();
    QThread::msleep(1500);
    EXPECT_EQ(player.state(), QProcess::Running);
    // Playing, the map's web engine has started.
    EXPECT_TRUE(ChildNames(player.processId()).join(u' ').contains(u"QtWebEngine"_qs))
        << ChildNames(player.processId()).join(u' ').toStdString();
    // Escape does not close it.
    Xdotool({u"key"_qs, u"--window"_qs, main, u"Escape"_qs});
    QThread::msleep(300);
    EXPECT_EQ(player.state(), QProcess::Running);

    ClickAt(main, 1252, 18); // "close" of the shipped viewer.xml
    ASSERT_TRUE(player.waitForFinished(20000)) << "still running after close";
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    // The web engine's settings go to the log, not to the terminal.
    const QByteArray output = player.readAll();
    EXPECT_FALSE(output.contains("qt.webenginecontext")) << output.toStdString();
    EXPECT_FALSE(output.contains("Init Parameters")) << output.toStdString();

    QSettings settings(home.filePath(u"config/dashplay/dashplay.conf"_qs), QSettings::IniFormat);
    EXPECT_TRUE(settings.value(u"Signature"_qs).toString().startsWith(u"$argon2id$"_qs));
    EXPECT_EQ(settings.value(u"LastOpen"_qs).toString(), QDir::cleanPath(home.filePath(u"card"_qs)));
    EXPECT_EQ(settings.value(u"Config/Volume"_qs).toInt(), 100);
}

// Without a window system the player says so in one line and ends with 1,
// not with the toolkit's abort and its list of plugins.
TEST(PlayerProgram, WithoutADisplayItSaysSoInOneLine)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_qs);
    env.remove(u"WAYLAND_DISPLAY"_qs);
    env.remove(u"QT_QPA_PLATFORM"_qs);
    env.insert(u"HOME"_qs, home.path());
    env.insert(u"XDG_CONFIG_HOME"_qs, home.filePath(u"config"_qs));
    player.setProcessEnvironment(env);
    player.start(testsupport::BinPath(u"dashplay"_qs), QStringList{});
    ASSERT_TRUE(player.waitForFinished(30000));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 1);
    EXPECT_TRUE(player.readAllStandardOutput().isEmpty());
    const QString err = QString::fromLocal8Bit(player.readAllStandardError());
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    EXPECT_TRUE(err.startsWith(u"dashplay: no display"_qs)) << err.toStdString();
}

} // namespace
