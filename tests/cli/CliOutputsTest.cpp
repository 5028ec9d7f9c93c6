// Every command that writes a file, pointed at what it must never write:
// its own input, links and hard links to it, a link to a file elsewhere, a
// named pipe, a device, a file that exists. Each must refuse in one line,
// promptly, and leave every byte and link as it was.
#include "SampleFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using testsupport::ReadAll;
using testsupport::WriteAll;

namespace
{

// Points commands that write a file at paths they must leave alone, and checks the refusal as well
// as the state of the disk afterwards. The fixture builds recordings, a skin with its pack and an
// unrelated file in a temporary home, and its Run starts the program there with a time limit. The
// tests take bytes, link counts and folder listings before the commands run and compare them
// afterwards. A status above 0 is the wanted result, as -1 marks a run that crashed or hung.
struct Outcome {
    int status = -1; // -1: killed, as when it hung
    QByteArray err;
};

// What may be found in a folder: names, hidden ones included.
QStringList Names(const QString &folder)
{
    // QDir::System is needed for named pipes to be listed, and the sort by name lets two listings
    // be compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

struct stat Stat(const QString &path)
{
    // lstat describes a link itself and not its target. The structure starts zeroed, so a path
    // that cannot be read gives a link count and mode of 0.
    struct stat info {
    };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

class CliOutputs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir root(home.path());
        ASSERT_TRUE(root.mkpath("card") && root.mkpath("out") && root.mkpath("skin/src/skins") &&
                    root.mkpath("skin/art"));
        const QStringList recordings =
            testsupport::MakeSampleFiles({home.filePath("card"), "--seconds", "3", "--files", "2", "--layout",
                                          "single", "--cut-at", "1.5", "--size", "320x180"});
        ASSERT_EQ(recordings.size(), 2);
        healthy = recordings[0];
        // The second recording is the one cut at 1.5 s; the first is whole and serves `repair` as
        // its reference.
        cut = recordings[1];

        QImage back(120, 80, QImage::Format_RGB32);
        back.fill(0xFF203040);
        picture = home.filePath("skin/art/back.png");
        ASSERT_TRUE(back.save(picture));
        skinSource = home.filePath("skin/src/skins/w.xml");
        ASSERT_TRUE(WriteAll(skinSource, "<skin src=\"art/back.png\"><text name=\"title\">W</text></skin>"));
        // The pack is written beside the art folder, so the skin's relative path art/back.png also
        // fits the folder the pack stands in.
        pack = home.filePath("skin/w.qor");
        const Outcome built = Run({"pack", "build", home.filePath("skin/src"), pack});
        ASSERT_EQ(built.status, 0) << built.err.toStdString();

        elsewhere = home.filePath("elsewhere.bin");
        ASSERT_TRUE(WriteAll(elsewhere, "a file of someone else's"));
    }

    // Runs dashplay-cli with a home of its own; one that does not end in
    // time is killed and counts as hung.
    Outcome Run(const QStringList &args) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With home, config and cache folders of its own, a run neither reads nor changes those of
        // the user who runs the tests.
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        process.setProcessEnvironment(env);
        process.start(testsupport::BinPath("dashplay-cli"), args);
        Outcome outcome;
        // A program that never started ends up here too, and keeps the status of -1. Waiting again
        // after the kill makes sure the process is gone before its QProcess is destroyed.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            return outcome;
        }
        outcome.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        outcome.err = process.readAllStandardError();
        return outcome;
    }

    QTemporaryDir home;
    QString healthy, cut, picture, skinSource, pack, elsewhere;
};

TEST_F(CliOutputs, NoCommandWritesOverWhatItMustNot)
{
    struct Command {
        const char *name;
        QString input; // the file it reads, which OUT stands for in the first cases
        // The arguments are built by a function because the output path changes with each case and
        // stands at a different place in each command.
        std::function<QStringList(const QString &out)> args;
    };
    const Command commands[] = {
        {"snapshot", healthy,
         [&](const QString &out) {
             return QStringList{"snapshot", healthy, "--at", "1", out};
         }},
        {"skin render", picture,
         [&](const QString &out) {
             return QStringList{"skin", "render", pack, "w.xml", out};
         }},
        {"pack build", skinSource,
         [&](const QString &out) {
             return QStringList{"pack", "build", home.filePath("skin/src"), out};
         }},
        {"tiles mbtiles", healthy,
         [&](const QString &out) {
             return QStringList{"tiles", "mbtiles", out, "--route", healthy, "--zoom", "1-1"};
         }},
        {"repair", cut,
         [&](const QString &out) {
             return QStringList{"repair", cut, out, "--reference", healthy};
         }},
    };
    const QString out = home.filePath("out");
    for (const Command &c : commands) {
        SCOPED_TRACE(c.name);
        const QByteArray inputBytes = ReadAll(c.input);
        ASSERT_FALSE(inputBytes.isEmpty());
        const QString link = out + "/link.out", hard = out + "/hard.out", away = out + "/away.out",
                      fifo = out + "/fifo.out", existing = out + "/existing.out";
        ASSERT_TRUE(QFile::link(c.input, link));
        // A hard link shares the input's data under another name, so comparing paths cannot reveal
        // it. Both names must lie on one file system, which the common home folder ensures.
        ASSERT_EQ(::link(QFile::encodeName(c.input).constData(), QFile::encodeName(hard).constData()), 0);
        ASSERT_TRUE(QFile::link(elsewhere, away));
        // Opening a pipe for writing waits for a reader, and there is none here, so a command that
        // simply opened it would hang until Run kills it.
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        ASSERT_TRUE(WriteAll(existing, "kept"));
        // Counted after the hard link is made. An output renamed over hard.out would leave the
        // input's bytes intact but lower this count, for instance from 2 to 1.
        const nlink_t links = Stat(c.input).st_nlink;
        const QStringList inputFolder = Names(QFileInfo(c.input).path());

        const struct {
            QString out;
            bool force;
        } cases[] = {
            {c.input, true}, {link, true},        {hard, true},      {away, true},
            {fifo, true},    {"/dev/full", true}, {existing, false},
        };
        for (const auto &k : cases) {
            SCOPED_TRACE(k.out.toStdString());
            // --force lets a command replace a file, yet the first six paths must be refused even
            // with it. The plain existing file is tried without it, since there the flag would
            // make the write legitimate.
            const Outcome run = Run(c.args(k.out) + (k.force ? QStringList{"--force"} : QStringList{}));
            EXPECT_GT(run.status, 0) << run.err.toStdString();
            EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(k.out.toUtf8())) << run.err.toStdString();
        }
        EXPECT_EQ(ReadAll(c.input), inputBytes);
        EXPECT_EQ(Stat(c.input).st_nlink, links);
        EXPECT_EQ(QFile::symLinkTarget(link), c.input);
        // Neither link may be replaced by a regular file, and the check after this one shows that
        // the target was not written through it either.
        EXPECT_EQ(QFile::symLinkTarget(away), elsewhere);
        EXPECT_EQ(ReadAll(elsewhere), "a file of someone else's");
        EXPECT_TRUE(S_ISFIFO(Stat(fifo).st_mode));
        EXPECT_EQ(ReadAll(existing), "kept");
        // Exactly the five names made above: a temporary file left by a refused run would be a
        // sixth.
        EXPECT_EQ(Names(out), (QStringList{"away.out", "existing.out", "fifo.out", "hard.out", "link.out"}));
        EXPECT_EQ(Names(QFileInfo(c.input).path()), inputFolder);
        // The next command makes the same five names again, so they have to go first. Removing a
        // symbolic link here leaves its target alone.
        for (const QString &name : Names(out))
            QFile::remove(QDir(out).filePath(name));
    }
}

} // namespace

namespace
{

// What a path is, said in the refusal: a pipe is no missing file, a file no
// card folder, and an existing recording is not replaced unasked.
TEST_F(CliOutputs, RefusalsSayWhatThePathIs)
{
    const QString fifo = home.filePath("route.gpx");
    // The pipe has the name of a route file, so only a look at what the path is can tell them
    // apart, and reading it would wait for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray before = ReadAll(healthy);
    const struct {
        QStringList args;
        QString says;
    } cases[] = {
        {{"make-sample", home.filePath("more"), "--route", fifo},
         "make-sample: " + fifo + " is a named pipe, not a file"},
        {{"make-sample", home.filePath("card"), "--seconds", "3", "--files", "2", "--layout", "single",
          "--size", "320x180"},
         "make-sample: " + healthy + " already exists; give --force to replace it"},
        {{"card", "show", healthy}, "card: " + healthy + " is a file, not a folder; name the card's folder"},
        {{"card", "set", home.filePath("none"), "sensitivity=1"},
         "card: " + home.filePath("none") + " does not exist"},
    };
    for (const auto &c : cases) {
        const Outcome run = Run(c.args);
        EXPECT_GT(run.status, 0) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.startsWith(c.says.toUtf8())) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    }
    EXPECT_EQ(ReadAll(healthy), before);
    // The refusal over the route has to come before the output folder is created.
    EXPECT_FALSE(QFileInfo::exists(home.filePath("more")));
}

} // namespace
