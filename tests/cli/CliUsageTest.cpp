/*
 * Runs the command-line tool and the player as child processes and judges them by exit status,
 * stdout and stderr. Requested help goes to stdout with status 0, while a wrong call ends with
 * status 2 and its message on stderr. The last two tests look at the tool's binary and at its
 * behaviour under a memory limit, for which they need readelf and /bin/sh. The tests share no
 * state and can run in any order.
 */
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::RunCli;

TEST(CliUsage, UnknownOrMissingCommandPrintsUsageAndFails)
{
    for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("no-such-command")}}) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("usage: dashplay-cli"));
    }
}

TEST(CliUsage, HelpListsEveryCommandOnStdout)
{
    const auto r = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.isEmpty());
    EXPECT_TRUE(r.out.startsWith("usage: dashplay-cli COMMAND")) << r.out.constData();
    // The space after the name makes the whole word match, so a longer command that merely begins
    // with "info" would not pass for it.
    for (const char *command : {"pack", "xml", "lines", "scan", "card", "make-sample", "info", "repair",
                                "track", "trips", "report", "skin", "snapshot", "export", "verify", "import"})
        EXPECT_TRUE(r.out.contains("dashplay-cli " + QByteArray(command) + " ")) << command;
}

// Each call must end by itself, because the exit status is only known once the player has quit.
TEST(Player, AnswersHelpVersionAndWrongArgumentsWithoutAWindow)
{
    const QString player = testsupport::BinPath(QStringLiteral("dashplay"));
    const auto version = testsupport::Run(player, {QStringLiteral("--version")});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.startsWith("dashplay ")) << version.out.toStdString();
    EXPECT_TRUE(version.err.isEmpty()) << version.err.toStdString();

    const auto help = testsupport::Run(player, {QStringLiteral("--help")});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.startsWith("usage: dashplay [FOLDER | FILE]")) << help.out.toStdString();

    const auto wrong = testsupport::Run(player, {QStringLiteral("--no-such-option")});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.out.isEmpty());
    EXPECT_TRUE(wrong.err.contains("usage: dashplay")) << wrong.err.toStdString();

    const auto notAFolder = testsupport::Run(player, {QStringLiteral("/no/such/folder")});
    EXPECT_EQ(notAFolder.status, 2);
    EXPECT_TRUE(notAFolder.err.contains("not a folder")) << notAFolder.err.toStdString();
}

// The commands that need no window or codec start without loading them:
// dashplay-cli itself names none of those libraries; the helpers it runs do.
TEST(CliUsage, TheToolLoadsNoWindowOrMediaLibrary)
{
    // The dynamic section lists the libraries the binary itself asks for, not those that these
    // load in turn.
    const auto elf =
        testsupport::Run(QStringLiteral("readelf"),
                         {QStringLiteral("-d"), testsupport::BinPath(QStringLiteral("dashplay-cli"))});
    ASSERT_EQ(elf.status, 0) << elf.err.toStdString();
    // Shows that the listing was really read; empty output would pass every check for absence
    // below.
    ASSERT_TRUE(elf.out.contains("libQt6Core")) << elf.out.toStdString();
    for (const char *library : {"libQt6Gui", "libQt6Widgets", "libQt6WebEngine", "libgstreamer",
                                "libavformat", "libavcodec", "libswscale"})
        EXPECT_FALSE(elf.out.contains(library)) << library;
    for (const char *helper : {"dashplay-cli-media", "dashplay-cli-gui"})
        EXPECT_TRUE(QFileInfo(testsupport::BinPath(QString::fromLatin1(helper))).isExecutable()) << helper;
}

// Input that needs more memory than the process may have ends in one line,
// not in an abort: a 1 GiB document under a 600 MB address-space limit.
TEST(CliUsage, RunningOutOfMemoryIsOneLine)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs more than the limit";
#endif
    QTemporaryDir dir;
    QFile big(dir.filePath(QStringLiteral("big.xml")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(qint64(1) << 30)); // sparse: nothing is written
    big.close();
    // The shell sets the limit, counted in units of 1024 bytes, and exec hands it on to the tool,
    // so the test process itself stays unlimited. Passing both paths as $0 and $1 spares quoting
    // them.
    const QString command = QStringLiteral("ulimit -v 600000; exec \"$0\" xml \"$1\"");
    const auto r = testsupport::Run(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), command,
                                     testsupport::BinPath(QStringLiteral("dashplay-cli")), big.fileName()});
    EXPECT_EQ(r.status, 1);
    // Comparing the whole of stderr proves that nothing else is printed.
    EXPECT_EQ(r.err, "xml: out of memory: the input needs more memory than is available\n");
}
