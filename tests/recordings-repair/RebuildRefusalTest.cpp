/*
 * Checks that a rebuild turns down unsuitable files with an exact message and leaves what was
 * there untouched. The recordings are made once for the suite: a cut pair, and finished ones that
 * differ in picture size or sound. The first two tests pass them to Rebuild in tables of wrong
 * pairs. The third works on copies in a directory of its own, because it offers the inputs
 * themselves as the output and then compares the whole directory listing.
 */
#include "RepairTestSupport.h"

#include "recordings/repair/CRecordingRepair.h"

#include "PipeAndSocketFiles.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace repairtest;

namespace
{

// One cut-short recording (front and rear cut by the same power loss) and
// the references a user might pick for it.
class RebuildRefusal : public ::testing::Test
{
protected:
    // GoogleTest runs this once before the first test of the suite, so the tests share one set of
    // recordings and must not change them.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QStringList common{"--seconds", "3", "--size", "320x180"};
        // Each call makes one recording in two files, front first and rear second. That is why
        // index 1 below is a rear camera.
        const QStringList cut = MakeSample(s_dir->filePath("cut"), common + QStringList{"--cut-at", "2"});
        const QStringList big =
            MakeSample(s_dir->filePath("big"), QStringList{"--seconds", "3", "--size", "640x360"});
        const QStringList pcm = MakeSample(s_dir->filePath("pcm"), common + QStringList{"--audio", "pcm"});
        const QStringList mute = MakeSample(s_dir->filePath("mute"), common + QStringList{"--audio", "none"});
        // If any call gave another number of files, the names stay empty. Each test first asserts
        // that s_cut is set, so a failed setup shows up there instead of as an index out of range.
        if (cut.size() == 2 && big.size() == 2 && pcm.size() == 2 && mute.size() == 2) {
            s_cut = cut[0];
            s_cutRear = cut[1];
            s_big = big[0];
            s_pcm = pcm[0];
            s_mute = mute[0];
            s_rear = big[1];
        }
    }
    // Deleting the QTemporaryDir also removes the directory and the recordings in it, so it has to
    // live until the last test is done.
    static void TearDownTestSuite() { delete s_dir; }

    // Each call writes to the same out.MP4, so a test that expects this name to be absent relies
    // on no earlier call having succeeded.
    static recordings::RepairReport Rebuild(const QString &cut, const QString &reference)
    {
        return recordings::CRecordingRepair().Rebuild(cut, reference, s_dir->filePath("out.MP4"));
    }

    static inline QTemporaryDir *s_dir = nullptr;
    static inline QString s_cut, s_cutRear, s_big, s_pcm, s_mute, s_rear;
};

TEST_F(RebuildRefusal, ARecordingOfAnotherCameraOrCodecIsRefusedInPlainWords)
{
    ASSERT_FALSE(s_cut.isEmpty());
    const QString name = QFileInfo(s_cut).fileName();
    // Another picture size and missing sound share one message, while another sound format has its
    // own. Both names go into a single arg call, which fills them in one pass, so a percent sign
    // in the first name cannot be taken for a placeholder.
    const struct {
        const char *what;
        QString reference;
        QString message;
    } cases[] = {
        {"other picture size", s_big,
         QStringLiteral("The reference recording %1 does not match %2: it comes from another camera or was "
                        "recorded with other settings.")
             .arg(QFileInfo(s_big).fileName(), name)},
        {"PCM sound for AAC", s_pcm,
         QStringLiteral("The reference recording %1 was written in another format than %2.")
             .arg(QFileInfo(s_pcm).fileName(), name)},
        {"no sound", s_mute,
         QStringLiteral("The reference recording %1 does not match %2: it comes from another camera or was "
                        "recorded with other settings.")
             .arg(QFileInfo(s_mute).fileName(), name)},
        {"the rear camera of another size", s_rear,
         QStringLiteral("The reference recording %1 does not match %2: it comes from another camera or was "
                        "recorded with other settings.")
             .arg(QFileInfo(s_rear).fileName(), name)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const recordings::RepairReport r = Rebuild(s_cut, c.reference);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message);
        EXPECT_FALSE(QFile::exists(s_dir->filePath("out.MP4")));
    }
}

TEST_F(RebuildRefusal, OnlyCutShortFilesAreRebuiltAndOnlyFromFinishedOnes)
{
    ASSERT_FALSE(s_cut.isEmpty());
    const QString junk = s_dir->filePath("junk.MP4");
    ASSERT_TRUE(WriteAll(junk, QByteArray(4096, 'Z')));
    // The recording without sound is refused as a mismatch for the full cut file in the test
    // above. For these first 200 bytes the missing picture is what must be reported.
    const QString early = s_dir->filePath("early.MP4");
    ASSERT_TRUE(WriteAll(early, ReadAll(s_cut).left(200))); // before the first picture
    const QString pipe = s_dir->filePath("pipe");
    ASSERT_TRUE(QFile::exists(pipe) || testsupport::MakeFifo(pipe));
    // The same defect is worded by the side it is on: a bad cut file is named directly, a bad
    // reference is introduced as one that cannot be used.
    const struct {
        const char *what;
        QString cut, reference, message;
    } cases[] = {
        {"finished file", s_big, s_big,
         QStringLiteral("%1 is not cut short: it has its index and plays as it is.")
             .arg(QFileInfo(s_big).fileName())},
        {"not a recording", junk, s_big, QStringLiteral("junk.MP4 is not a recording.")},
        {"missing", s_dir->filePath("gone.MP4"), s_big, QStringLiteral("gone.MP4 does not exist.")},
        {"cut reference", s_cut, s_cutRear,
         QStringLiteral("The reference recording %1 cannot be used: it is cut short itself.")
             .arg(QFileInfo(s_cutRear).fileName())},
        {"reference not a recording", s_cut, junk,
         QStringLiteral("The reference recording junk.MP4 cannot be used: it is not a recording.")},
        {"cut file a folder", s_dir->path(), s_big,
         QStringLiteral("%1 is a folder, not a file.").arg(QFileInfo(s_dir->path()).fileName())},
        {"cut file a named pipe", s_dir->filePath("pipe"), s_big,
         QStringLiteral("pipe is a named pipe, not a file.")},
        {"reference a named pipe", s_cut, s_dir->filePath("pipe"),
         QStringLiteral("The reference recording pipe cannot be used: it is a named pipe, not a file.")},
        {"reference missing", s_cut, s_dir->filePath("gone.MP4"),
         QStringLiteral("The reference recording gone.MP4 cannot be used: it does not exist.")},
        {"nothing to play", early, s_mute,
         QStringLiteral("early.MP4 was cut before its first whole picture: there is nothing to play.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A plain open of a named pipe for reading waits until something opens it for writing, and
        // nothing here does. The rebuild has to notice the file type before it tries to read.
        QElapsedTimer clock;
        clock.start();
        const recordings::RepairReport r = Rebuild(c.cut, c.reference);
        EXPECT_LT(clock.elapsed(), 10000); // a named pipe blocks nothing
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.message);
    }
}

TEST_F(RebuildRefusal, TheOutputIsNeverAnInputAndAFailureLeavesItAsItWas)
{
    ASSERT_FALSE(s_cut.isEmpty());
    // A fresh directory holds only names made here, so the listing at the end can be compared
    // exactly.
    QTemporaryDir dir;
    const QString cut = dir.filePath("cut.MP4");
    const QString reference = dir.filePath("reference.MP4");
    ASSERT_TRUE(QFile::copy(s_cut, cut));
    ASSERT_TRUE(QFile::copy(s_big, reference)); // does not match: the rebuild fails late
    const QByteArray cutBytes = ReadAll(cut), referenceBytes = ReadAll(reference);
    ASSERT_TRUE(QFile::link(cut, dir.filePath("link-to-cut")));
    ASSERT_TRUE(QFile::link(reference, dir.filePath("link-to-reference")));
    // QFile::link makes symbolic links, so the hard link needs the system call. It has no target
    // to follow: only the file's identity on disk shows that both names are one file.
    ASSERT_EQ(::link(QFile::encodeName(cut).constData(), QFile::encodeName(dir.filePath("hard")).constData()),
              0);
    ASSERT_TRUE(WriteAll(dir.filePath("earlier.MP4"), "an earlier copy"));
    ASSERT_TRUE(testsupport::MakeFifo(dir.filePath("pipe")));
    // Making a device node normally needs root. Where that fails, the flag leaves out the device
    // case and its later checks instead of failing the test.
    const bool device =
        ::mknod(QFile::encodeName(dir.filePath("full")).constData(), S_IFCHR | 0600, makedev(1, 7)) == 0;

    using Output = recordings::CRecordingRepair::Output;
    // The rows use Replace except for earlier.MP4, so those refusals cannot come merely from the
    // name being taken.
    const struct {
        const char *out;
        Output mode;
        const char *error; // after "The rebuilt copy cannot be written: OUT "
    } cases[] = {
        {"cut.MP4", Output::Replace, "is the same file as %1, which is never written to."},
        {"link-to-cut", Output::Replace, "is the same file as %1, which is never written to."},
        {"hard", Output::Replace, "is the same file as %1, which is never written to."},
        {"reference.MP4", Output::Replace, "is the same file as %2, which is never written to."},
        {"link-to-reference", Output::Replace, "is the same file as %2, which is never written to."},
        {"earlier.MP4", Output::NewFile, "already exists."},
        {"pipe", Output::Replace, "is a named pipe; the output must be a new name or a file."},
        {"full", Output::Replace, "is a character device; the output must be a new name or a file."},
    };
    for (const auto &c : cases) {
        if (QLatin1String(c.out) == QLatin1String("full") && !device)
            continue;
        SCOPED_TRACE(c.out);
        const QString out = dir.filePath(c.out);
        const recordings::RepairReport r = recordings::CRecordingRepair(c.mode).Rebuild(cut, reference, out);
        EXPECT_FALSE(r.ok);
        // This flag tells a refused output name from a rebuild that failed for another reason; the
        // late failure below must leave it false.
        EXPECT_TRUE(r.outputRefused);
        // Plain replace is used because a text may hold %2 without %1. A single arg call would
        // give the lowest placeholder the first value, so the reference rows would wrongly name
        // the cut file.
        EXPECT_EQ(r.error, "The rebuilt copy cannot be written: " + out + ' ' +
                               QString::fromUtf8(c.error).replace("%1", cut).replace("%2", reference));
    }
    // A rebuild that fails after writing began removes only its own file.
    const recordings::RepairReport late =
        recordings::CRecordingRepair(Output::Replace).Rebuild(cut, reference, dir.filePath("earlier.MP4"));
    EXPECT_FALSE(late.ok);
    EXPECT_FALSE(late.outputRefused);
    // Even with Replace, the earlier copy must survive until a new one is complete, so the rebuild
    // may not empty the file when it starts.
    EXPECT_EQ(ReadAll(dir.filePath("earlier.MP4")), "an earlier copy");

    EXPECT_EQ(ReadAll(cut), cutBytes);
    EXPECT_EQ(ReadAll(reference), referenceBytes);
    EXPECT_EQ(QFile::symLinkTarget(dir.filePath("link-to-cut")), cut);
    EXPECT_EQ(QFile::symLinkTarget(dir.filePath("link-to-reference")), reference);
    if (device) {
        struct stat info {
        };
        // lstat looks at the entry itself and does not follow links, so this shows that the node
        // was not swapped for a regular file.
        EXPECT_EQ(::lstat(QFile::encodeName(dir.filePath("full")).constData(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
    // Without the System filter Qt leaves out pipes and devices, and without Hidden a leftover
    // temporary file with a leading dot would go unnoticed.
    QStringList left =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    QStringList made{"cut.MP4",           "earlier.MP4", "hard",         "link-to-cut",
                     "link-to-reference", "pipe",        "reference.MP4"};
    if (device)
        made << "full";
    // Both lists go through the same sort, since "full" was added at the end and the order from
    // entryList may differ.
    made.sort();
    EXPECT_EQ(left, made);
}

} // namespace
