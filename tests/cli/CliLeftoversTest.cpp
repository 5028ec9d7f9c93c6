// Half-made files do not outlive the command that made them: a hang-up
// removes them on the way out, and what a killed run left is swept by the
// next run of its kind.
#include "SampleFiles.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using testsupport::RunCli;
using testsupport::WriteAll;

namespace
{

QStringList Hidden(const QString &folder)
{
    return QDir(folder).entryList({".*"},
                                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The id of a process that has ended.
pid_t DeadProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(CliLeftovers, WhatAKilledRunLeftIsSweptByTheNext)
{
    QTemporaryDir dir;
    const QStringList files =
        testsupport::MakeSampleFiles({dir.filePath("card"), "--seconds", "3", "--files", "2", "--layout",
                                      "single", "--cut-at", "1.5", "--size", "160x120"});
    ASSERT_EQ(files.size(), 2);
    const QString gone = QString::number(DeadProcess());
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out + "/.dashplay-export-" + gone + "-a1b2c3"));
    ASSERT_TRUE(WriteAll(out + "/.dashplay-export-" + gone + "-a1b2c3/half_0.0-1.0s.MP4", "half a clip"));
    ASSERT_TRUE(WriteAll(out + "/.fixed.MP4.dashplay-" + gone + "-k3.part", "half a repair"));
    // A live process's, and what is not this program's, stay.
    const QString live = "/.other.MP4.dashplay-" + QString::number(::getppid()) + "-k3.part";
    ASSERT_TRUE(WriteAll(out + live, "someone's"));
    ASSERT_TRUE(WriteAll(out + "/.notes", "the user's"));

    const auto repaired = RunCli({"repair", files[1], out + "/fixed.MP4", "--reference", files[0]});
    ASSERT_EQ(repaired.status, 0) << repaired.err.constData();
    const auto exported = RunCli({"export", files[0], "--from", "0", "--to", "1", out});
    ASSERT_EQ(exported.status, 0) << exported.err.constData();
    EXPECT_EQ(Hidden(out), (QStringList{".notes", live.mid(1)}));
}

TEST(CliLeftovers, AHangUpDuringAnExportLeavesNothing)
{
    QTemporaryDir dir;
    const QStringList files = testsupport::MakeSampleFiles(
        {dir.filePath("card"), "--seconds", "20", "--layout", "single", "--size", "320x180"});
    ASSERT_EQ(files.size(), 1);
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));
    QProcess process;
    process.start(testsupport::BinPath("dashplay-cli"),
                  {"export", files[0], "--from", "0", "--to", "20", "--video", out});
    ASSERT_TRUE(process.waitForStarted());
    // Hung up once its staging folder is there, while it encodes.
    const QDeadlineTimer deadline(60000);
    while (Hidden(out).isEmpty() && process.state() == QProcess::Running && !deadline.hasExpired())
        process.waitForFinished(5);
    ASSERT_EQ(process.state(), QProcess::Running) << "the export ended before it could be hung up";
    ::kill(pid_t(process.processId()), SIGHUP);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
}

} // namespace
