/*
 * Runs cut and finished recordings through the preparation for playback, and checks the paths, the
 * messages and what is left in the cache. A cut file is rebuilt with the help of a finished one of
 * the same camera, so the samples with two pairs have a reference and those with one pair have
 * none. Some tests wait for a single answer through Prepared, others call CPlayableCopy directly
 * and get the result back at once. The last one drives CPlaybackPreparation itself, to cancel one
 * rebuild and overtake others.
 */
#include "../recordings-repair/RepairTestSupport.h"

#include "PreparationSupport.h"
#include "recordings/repair/CPlayableCopy.h"
#include "recordings/repair/CReferenceFinder.h"

#include <QDateTime>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QThread>

#include <sys/wait.h>
#include <unistd.h>

using namespace repairtest;
using recordings::PlaybackFiles;

namespace
{

// Every test keeps its copies in a cache folder of its own.
class PrepareForPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cache.isValid());
        // The variable must be set before the first preparation, so that the copies land in a
        // folder the test can count.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    }
    void TearDown() override { qunsetenv("XDG_CACHE_HOME"); }

    QStringList CacheFiles() const
    {
        QStringList files;
        // Subfolders are searched too, but hidden files are not listed, so the counts are of
        // visible copies.
        QDirIterator it(cache.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    QTemporaryDir cache;
    QTemporaryDir dir;
};

TEST_F(PrepareForPlaybackTest, ACutPairIsRebuiltOnceIntoTheCacheAndTheOriginalsStay)
{
    // Files 0 and 1 are the earlier front and rear, complete, and serve as references. Files 2 and
    // 3 are the later pair, cut at 2 of 3 seconds.
    const QStringList files = MakeSample(
        dir.filePath("RECORD"), {"--seconds", "3", "--size", "160x120", "--files", "2", "--cut-at", "2"});
    ASSERT_EQ(files.size(), 4);
    // The bytes and the time are kept from before the rebuild, to show afterwards that the
    // originals were just read.
    const QByteArray front = ReadAll(files[2]), rear = ReadAll(files[3]);
    const QDateTime frontTime = QFileInfo(files[2]).lastModified();

    const PlaybackFiles first = repairtest::Prepared(files[2], files[3]);
    ASSERT_EQ(first.outcome, PlaybackFiles::Play) << first.message.toStdString();
    EXPECT_TRUE(first.rebuilt);
    EXPECT_TRUE(first.note.isEmpty());
    for (const QString &copy : {first.front, first.rear}) {
        EXPECT_TRUE(copy.startsWith(cache.path())) << copy.toStdString();
        // The moov box is the index of an MP4 file, without which a player cannot find the
        // pictures.
        EXPECT_TRUE(ReadAll(copy).contains("moov"));
        EXPECT_GE(DataLines(copy).size(), 20u);
    }
    EXPECT_TRUE(first.front.endsWith("_NF.MP4"));
    EXPECT_TRUE(first.rear.endsWith("_NR.MP4"));
    EXPECT_EQ(ReadAll(files[2]), front);
    EXPECT_EQ(ReadAll(files[3]), rear);
    EXPECT_EQ(QFileInfo(files[2]).lastModified(), frontTime);
    EXPECT_EQ(CacheFiles().size(), 2) << CacheFiles().join(' ').toStdString();

    // Again: the same copies, not written again.
    const QDateTime made = QFileInfo(first.front).lastModified();
    // The pause makes sure that a copy written again would get a later time than the one noted
    // above.
    QThread::msleep(20);
    const PlaybackFiles again = repairtest::Prepared(files[2], files[3]);
    ASSERT_EQ(again.outcome, PlaybackFiles::Play);
    EXPECT_EQ(again.front, first.front);
    EXPECT_EQ(again.rear, first.rear);
    EXPECT_EQ(QFileInfo(first.front).lastModified(), made);

    // A changed original is another file: a new copy replaces the old one.
    QFile touched(files[2]);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // The content stays the same and just the time moves on by 60 seconds, so the time alone must
    // be enough to make the old copy out of date.
    ASSERT_TRUE(touched.setFileTime(frontTime.addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    const PlaybackFiles changed = repairtest::Prepared(files[2], files[3]);
    ASSERT_EQ(changed.outcome, PlaybackFiles::Play);
    EXPECT_NE(changed.front, first.front);
    EXPECT_FALSE(QFile::exists(first.front));
    // Two files remain: the new front copy and the rear copy, whose original did not change.
    EXPECT_EQ(CacheFiles().size(), 2);
}

TEST_F(PrepareForPlaybackTest, FinishedFilesComeBackAsTheyAre)
{
    const QStringList files = MakeSample(dir.filePath("RECORD"), {"--seconds", "1", "--size", "160x120"});
    ASSERT_EQ(files.size(), 2);
    const PlaybackFiles f = repairtest::Prepared(files[0], files[1]);
    EXPECT_EQ(f.outcome, PlaybackFiles::Play);
    EXPECT_FALSE(f.rebuilt);
    EXPECT_EQ(f.front, files[0]);
    EXPECT_EQ(f.rear, files[1]);
    const PlaybackFiles noRear = repairtest::Prepared(files[0], dir.filePath("missing_NR.MP4"));
    EXPECT_EQ(noRear.outcome, PlaybackFiles::Play);
    // The path of a missing rear comes back as it was given. It is not emptied, as it is for a
    // rear that cannot be rebuilt.
    EXPECT_EQ(noRear.rear, dir.filePath("missing_NR.MP4")); // the player copes with a missing rear
    EXPECT_TRUE(CacheFiles().isEmpty());
}

TEST_F(PrepareForPlaybackTest, WithoutAReferenceTheUserIsToldSo)
{
    // The sample has a single pair and both files are cut, so there is no finished recording to
    // rebuild from.
    const QStringList files =
        MakeSample(dir.filePath("RECORD"), {"--seconds", "2", "--size", "160x120", "--cut-at", "1"});
    ASSERT_EQ(files.size(), 2);
    const PlaybackFiles f = repairtest::Prepared(files[0], files[1]);
    EXPECT_EQ(f.outcome, PlaybackFiles::Failed);
    EXPECT_EQ(f.message,
              QFileInfo(files[0]).fileName() +
                  " was cut short, most likely when the power failed while it was recording, and it "
                  "cannot be played as it is. No finished recording of the same camera was found "
                  "beside it or on the same card to rebuild it from.");
    EXPECT_TRUE(CacheFiles().isEmpty());
}

TEST_F(PrepareForPlaybackTest, ARearWithoutReferenceIsLeftOutAndTheFrontPlays)
{
    const QStringList files = MakeSample(
        dir.filePath("RECORD"), {"--seconds", "3", "--size", "160x120", "--files", "2", "--cut-at", "2"});
    ASSERT_EQ(files.size(), 4);
    // The earlier front recording is still there, but it must not serve as the reference for the
    // rear camera.
    ASSERT_TRUE(QFile::remove(files[1])); // the earlier rear recording
    const PlaybackFiles f = repairtest::Prepared(files[2], files[3]);
    ASSERT_EQ(f.outcome, PlaybackFiles::Play) << f.message.toStdString();
    EXPECT_TRUE(f.front.startsWith(cache.path()));
    EXPECT_TRUE(f.rear.isEmpty());
    // The missing rear is told in the note and not as a failure, because the front can still be
    // played.
    EXPECT_TRUE(f.note.endsWith("The front camera plays alone.")) << f.note.toStdString();
}

// A cancelled rebuild leaves nothing behind: no copy, no unfinished file.
// A rebuild killed halfway leaves its hidden part file in the cache; the
// next rebuild there sweeps it once its process is gone.
TEST_F(PrepareForPlaybackTest, WhatAKilledRebuildLeftIsSweptByTheNext)
{
    const QStringList files = MakeSample(
        dir.filePath("RECORD"), {"--seconds", "3", "--size", "160x120", "--files", "2", "--cut-at", "2"});
    ASSERT_EQ(files.size(), 4);
    const recordings::CPlayableCopy copies(recordings::DefaultRecordName());
    // This first rebuild shows where the copies are kept and how they are named, which the
    // left-over file needs below.
    const recordings::PlayableFile front = copies.Prepare(files[2], {});
    ASSERT_EQ(front.outcome, recordings::PlayableFile::Rebuilt) << front.message.toStdString();
    const QString folder = QFileInfo(front.path).path();
    // The child ends at once, which gives the number of a process that existed and is gone. It
    // uses _exit so that it does not run the exit handlers it shares with the test program. The
    // parent must wait for it, since an ended child still holds its number until then.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(gone, &status, 0);
    // The number of the process is part of the hidden name, and by it the sweep can tell whether
    // the writer still runs. For process 4711 the name ends in "-4711-x1.part".
    const QString left =
        QStringLiteral("%1/.%2.dashplay-%3-x1.part").arg(folder, QFileInfo(front.path).fileName()).arg(gone);
    ASSERT_TRUE(WriteAll(left, QByteArray(4096, 'h')));

    // The rear is rebuilt here because the front already has its copy, which would be used again
    // without a new rebuild.
    const recordings::PlayableFile rear = copies.Prepare(files[3], {});
    ASSERT_EQ(rear.outcome, recordings::PlayableFile::Rebuilt) << rear.message.toStdString();
    // The part file begins with a dot, so it is listed just when hidden files are asked for.
    EXPECT_EQ(QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(PrepareForPlaybackTest, ACancelledRebuildLeavesNothing)
{
    const QStringList files = MakeSample(
        dir.filePath("RECORD"), {"--seconds", "3", "--size", "160x120", "--files", "2", "--cut-at", "2"});
    ASSERT_EQ(files.size(), 4);
    const recordings::CPlayableCopy copies(recordings::DefaultRecordName());
    ASSERT_TRUE(copies.NeedsRebuild(files[2]));
    // The callback is asked during the rebuild, and its false stops the work. The other tests pass
    // an empty one and run to the end.
    const recordings::PlayableFile f = copies.Prepare(files[2], [](double) { return false; });
    EXPECT_EQ(f.outcome, recordings::PlayableFile::Cancelled);
    EXPECT_TRUE(CacheFiles().isEmpty()) << CacheFiles().join(' ').toStdString();
    // A cancelled rebuild must not count as done: the file still needs one.
    EXPECT_TRUE(copies.NeedsRebuild(files[2]));
}

// A rebuild under way cancelled, or overtaken by the next recording opened,
// answers once: cancelled, or not at all (leaving nothing in the cache).
TEST_F(PrepareForPlaybackTest, ARebuildCancelledOrOvertakenAnswersOnce)
{
    const QStringList files = MakeSample(
        dir.filePath("RECORD"), {"--seconds", "3", "--size", "160x120", "--files", "2", "--cut-at", "2"});
    ASSERT_EQ(files.size(), 4);
    recordings::CPlaybackPreparation preparation(nullptr);
    std::vector<PlaybackFiles> answers;
    // The answers are collected in a list and not in a single variable, so that a second answer to
    // the same Start would show.
    QObject::connect(&preparation, &recordings::CPlaybackPreparation::Ready,
                     [&](const PlaybackFiles &f) { answers.push_back(f); });

    preparation.Start(files[2], files[3], recordings::DefaultRecordName());
    EXPECT_TRUE(preparation.IsBusy());
    EXPECT_TRUE(answers.empty()) << "a rebuild answers when it ends";
    // Cancel asks the rebuild to stop, and its one answer arrives later through the event loop,
    // hence the wait.
    preparation.Cancel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 60000));
    EXPECT_EQ(answers[0].outcome, PlaybackFiles::Cancelled);
    EXPECT_TRUE(CacheFiles().isEmpty()) << CacheFiles().join(' ').toStdString();

    preparation.Start(files[2], files[3], recordings::DefaultRecordName());
    // The second Start takes over while the first rebuild is still running. Its files are
    // finished, so it answers within the call, and the count is 2 without a turn of the event
    // loop.
    preparation.Start(files[0], files[1], recordings::DefaultRecordName());
    ASSERT_EQ(answers.size(), 2u) << "finished files answer at once";
    EXPECT_EQ(answers[1].front, files[0]);
    // The overtaken rebuild still has to end. Events queued by it are then delivered before the
    // count, so that a late answer could not slip past the check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preparation.IsBusy(); }, 60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.size(), 2u) << "the overtaken rebuild does not answer";
    EXPECT_TRUE(CacheFiles().isEmpty()) << CacheFiles().join(' ').toStdString();

    // A rebuild overtaken by another starts once the first has ended; only
    // the second answers.
    preparation.Start(files[2], files[3], recordings::DefaultRecordName());
    preparation.Start(files[2], files[3], recordings::DefaultRecordName());
    // This wait is the longest in the test, because the second rebuild waits for the first to end
    // and then runs in full.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() > 2; }, 120000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preparation.IsBusy(); }, 60000));
    QCoreApplication::processEvents();
    // Three answers in all: the cancelled rebuild, the finished pair and this last rebuild. The
    // two that were overtaken gave none.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[2].outcome, PlaybackFiles::Play) << answers[2].message.toStdString();
    EXPECT_TRUE(answers[2].rebuilt);
}

} // namespace
