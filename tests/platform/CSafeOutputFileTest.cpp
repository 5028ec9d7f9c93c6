/*
 * Drives platform::CSafeOutputFile and WriteFileSafely against real folders, links, pipes and
 * processes, then judges the result by what is left on disk. The flow under test is Open, which
 * makes a hidden temporary file beside the destination, a write by the caller to TemporaryPath,
 * then Commit, which makes the bytes appear under the final name. A refusal is read back through
 * GetRefusal and Error. Tests build their own QTemporaryDir, so they share no files, and several
 * compare the full folder listing to show that no temporary file stays behind.
 */
#include "platform/CSafeOutputFile.h"
#include "platform/TemporaryFiles.h"

#include "PipeAndSocketFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::CSafeOutputFile;
using Existing = CSafeOutputFile::Existing;
using Refusal = CSafeOutputFile::Refusal;
using testsupport::ReadAll;
using testsupport::WriteAll;

namespace
{

// The names in the folder, the temporary files included.
QStringList Names(const QTemporaryDir &dir)
{
    // Hidden is needed because the temporary names start with a dot, and System because pipes,
    // device nodes and dangling links are otherwise left out. Without either flag a leftover could
    // go unseen. Sorting by name lets callers compare whole lists.
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Follows links and keeps the permission bits with setuid, setgid and sticky. A failed stat gives
// 0, so a missing file and a file of mode 0 look the same here.
unsigned Mode(const QString &path)
{
    struct stat info {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The steps stop at the first failure, so Commit is not reached after a failed Open or write. The
// bytes go in by path, as another writer given the temporary name would do it.
bool WriteThroughTemporary(CSafeOutputFile &out, const QByteArray &bytes)
{
    return out.Open() && WriteAll(out.TemporaryPath(), bytes) && out.Commit();
}

TEST(SafeOutputFile, NewFileAppearsOnlyWhenCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.MP4");
    {
        CSafeOutputFile out(path);
        ASSERT_TRUE(out.Open()) << out.Error().toStdString();
        EXPECT_TRUE(out.TemporaryPath().startsWith(dir.filePath(".out.MP4.")));
        ASSERT_TRUE(WriteAll(out.TemporaryPath(), "half"));
        EXPECT_FALSE(QFile::exists(path));
    } // never committed: the temporary file goes, nothing else is there
    EXPECT_EQ(Names(dir), QStringList());

    CSafeOutputFile out(path);
    ASSERT_TRUE(WriteThroughTemporary(out, "whole")) << out.Error().toStdString();
    EXPECT_EQ(ReadAll(path), "whole");
    EXPECT_EQ(Names(dir), QStringList{"out.MP4"});
    // The mode any new file gets: 0666 less the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The umask can be read only by setting it, hence the two calls above, the second of which
    // restores it. With a umask of 022 the expected mode is 0666 & ~022 = 0644.
    EXPECT_EQ(Mode(path), 0666u & ~mask);
}

TEST(SafeOutputFile, ExistingFileIsReplacedOnlyWhenAllowedAndKeepsItsMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.MP4");
    ASSERT_TRUE(WriteAll(path, "old"));
    // 0600 differs from the 0644 a new file gets under the common umask 022, so the mode check
    // below can tell a kept mode from a fresh one.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // Without a second argument an existing file is refused, and already at Open, before anything
    // is written.
    CSafeOutputFile refused(path);
    EXPECT_FALSE(refused.Open());
    EXPECT_EQ(refused.GetRefusal(), Refusal::Exists);
    EXPECT_EQ(refused.Error(), path + " already exists");
    EXPECT_EQ(ReadAll(path), "old");

    CSafeOutputFile replaced(path, Existing::Replace);
    ASSERT_TRUE(WriteThroughTemporary(replaced, "new")) << replaced.Error().toStdString();
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(Mode(path), 0600u);
    EXPECT_EQ(Names(dir), QStringList{"out.MP4"});
}

TEST(SafeOutputFile, AFileThatAppearsMeanwhileIsNotReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.MP4");
    CSafeOutputFile out(path);
    ASSERT_TRUE(out.Open());
    ASSERT_TRUE(WriteAll(out.TemporaryPath(), "ours"));
    // The name was free at Open and is taken only now, so the refusal has to come from Commit; a
    // check made at Open alone would lose this file.
    ASSERT_TRUE(WriteAll(path, "someone else's"));
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(out.GetRefusal(), Refusal::Exists);
    EXPECT_EQ(ReadAll(path), "someone else's");
}

TEST(SafeOutputFile, InputsAndWhatIsNoFileAreRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString input = dir.filePath("input.MP4");
    const QString reference = dir.filePath("reference.MP4");
    ASSERT_TRUE(WriteAll(input, "input bytes"));
    ASSERT_TRUE(WriteAll(reference, "reference bytes"));
    ASSERT_TRUE(QFile::link(input, dir.filePath("link-to-input")));
    // A hard link is a second name for the same file with no link to resolve, so comparing paths
    // would not find that it is the reference.
    ASSERT_EQ(
        ::link(QFile::encodeName(reference).constData(), QFile::encodeName(dir.filePath("hard")).constData()),
        0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_TRUE(testsupport::MakeFifo(dir.filePath("fifo")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));
    // A device node of the test's own, the kind /dev/full is (root only).
    const bool device =
        ::mknod(QFile::encodeName(dir.filePath("full")).constData(), S_IFCHR | 0600, makedev(1, 7)) == 0;

    // In the error text %1 stands for the input's path and %2 for the reference's. An empty text
    // selects the missing-folder message in the loop.
    struct Case {
        const char *name;
        Refusal refusal;
        const char *error; // after "PATH "
    } cases[] = {
        {"input.MP4", Refusal::SameAsInput, "is the same file as %1, which is never written to"},
        {"link-to-input", Refusal::SameAsInput, "is the same file as %1, which is never written to"},
        {"hard", Refusal::SameAsInput, "is the same file as %2, which is never written to"},
        {"folder", Refusal::NotAFile, "is a folder; the output must be a new name or a file"},
        {"fifo", Refusal::NotAFile, "is a named pipe; the output must be a new name or a file"},
        {"dangling", Refusal::NotAFile, "is a link to nothing"},
        {"full", Refusal::NotAFile, "is a character device; the output must be a new name or a file"},
        {"missing/out.MP4", Refusal::Unwritable, ""},
    };
    const QStringList before = Names(dir);
    for (const Case &c : cases) {
        if (QLatin1String(c.name) == QLatin1String("full") && !device)
            continue;
        const QString path = dir.filePath(c.name);
        SCOPED_TRACE(path.toStdString());
        // Permission to replace makes no difference to these refusals. Under Refuse, the input
        // also shows the order of the checks: it exists, yet the answer is SameAsInput and not
        // Exists.
        for (const Existing existing : {Existing::Refuse, Existing::Replace}) {
            CSafeOutputFile out(path, existing, {input, reference});
            EXPECT_FALSE(out.Open());
            EXPECT_EQ(out.GetRefusal(), c.refusal);
            if (*c.error)
                EXPECT_EQ(out.Error(),
                          path + ' ' +
                              QString::fromUtf8(c.error).replace("%1", input).replace("%2", reference));
            else
                EXPECT_EQ(out.Error(), path + " cannot be written: the folder " + dir.filePath("missing") +
                                           " does not exist");
        }
    }
    EXPECT_EQ(Names(dir), before);
    EXPECT_EQ(ReadAll(input), "input bytes");
    EXPECT_EQ(ReadAll(reference), "reference bytes");
    if (device) {
        struct stat info {
        };
        // lstat looks at the entry itself: it must still be the device node, not a regular file
        // put in its place.
        EXPECT_EQ(::lstat(QFile::encodeName(dir.filePath("full")).constData(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
}

// A link at the path is neither written through nor replaced: what it
// points to keeps its bytes (a save through a link must not overwrite a
// recording) and the link stays, even where replacing is allowed.
TEST(SafeOutputFile, ALinkIsLeftAsItIsAndSoIsWhatItPointsTo)
{
    QTemporaryDir dir;
    const QString recording = dir.filePath("recording.MP4");
    ASSERT_TRUE(WriteAll(recording, "recording bytes"));
    const QString photo = dir.filePath("photo.jpg");
    ASSERT_TRUE(QFile::link(recording, photo));
    QString error;
    // The recording is not listed as an input, so the link itself is the ground for refusal. A
    // link to a listed input reports SameAsInput instead, as the table in the previous test shows.
    EXPECT_FALSE(platform::WriteFileSafely(photo, "jpeg bytes", Existing::Replace, {}, error));
    EXPECT_EQ(error, photo + " is a symbolic link; name the file itself or a new name");
    EXPECT_EQ(ReadAll(recording), "recording bytes");
    EXPECT_EQ(QFile::symLinkTarget(photo), recording);

    ASSERT_TRUE(testsupport::MakeFifo(dir.filePath("pipe.jpg")));
    EXPECT_FALSE(platform::WriteFileSafely(dir.filePath("pipe.jpg"), "x", Existing::Replace, {}, error));
    EXPECT_EQ(error, dir.filePath("pipe.jpg") + " is a named pipe; the output must be a new name or a file");
    EXPECT_EQ(Names(dir), (QStringList{"photo.jpg", "pipe.jpg", "recording.MP4"}));
}

// Temporary files name their process: one a killed process left is swept by
// the next output in the folder, a live process's and a stranger's stay.
TEST(SafeOutputFile, TemporaryFilesOfAProcessThatIsGoneAreSwept)
{
    QTemporaryDir dir;
    pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    int status = 0;
    // The child must be reaped before its number is used: until then it remains as a zombie and
    // its process id still exists.
    ASSERT_EQ(::waitpid(gone, &status, 0), gone);
    const QString dead = QStringLiteral(".clip.MP4.dashplay-%1-abc.part").arg(gone);
    const QString alive = QStringLiteral(".clip.MP4.dashplay-%1-abc.part").arg(::getppid());
    for (const QString &name :
         {dead, alive, QStringLiteral(".clip.MP4.x1y2.part"), QStringLiteral("notes.txt")})
        ASSERT_TRUE(WriteAll(dir.filePath(name), "half"));
    // Carries the dead process's number, so being a link is all that spares it. That notes.txt
    // keeps its bytes shows the target is untouched too.
    const QString deadLink = QStringLiteral(".other.dashplay-%1-q.part").arg(gone);
    ASSERT_TRUE(QFile::link(dir.filePath("notes.txt"), dir.filePath(deadLink)));

    // The new output has a different name from the leftover clip, so the sweep goes by folder and
    // not by output name.
    CSafeOutputFile out(dir.filePath("new.jpg"));
    ASSERT_TRUE(out.Open()) << out.Error().toStdString();
    EXPECT_TRUE(out.TemporaryPath().startsWith(dir.filePath(".new.jpg.dashplay-%1-").arg(::getpid())));
    EXPECT_FALSE(QFile::exists(dir.filePath(dead)));
    EXPECT_TRUE(QFile::exists(dir.filePath(alive)));
    EXPECT_TRUE(QFile::exists(dir.filePath(".clip.MP4.x1y2.part")));
    EXPECT_TRUE(QFileInfo(dir.filePath(deadLink)).isSymLink()); // only files are swept
    EXPECT_EQ(ReadAll(dir.filePath("notes.txt")), "half");
}

// Ended by a signal halfway, a process leaves no temporary file, and still
// ends by that signal.
TEST(SafeOutputFile, ASignalRemovesTheTemporaryFile)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        QTemporaryDir dir;
        const pid_t child = ::fork();
        if (child == 0) {
            CSafeOutputFile out(dir.filePath("clip.MP4"));
            // raise ends the child without running destructors, so the removal has to happen in
            // the signal handling. Exit code 3 is reached if opening or writing fails or the
            // signal does not kill, and the parent's check then fails.
            if (out.Open() && WriteAll(out.TemporaryPath(), "half"))
                ::raise(signal);
            ::_exit(3);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // An ordinary exit, even with a code that stands for a signal, does not satisfy
        // WIFSIGNALED.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << signal << " status " << status;
        EXPECT_EQ(Names(dir), QStringList()) << signal;
    }
}

// A full disk is said in the error, and what was there stays whole with
// nothing half-written beside it.
TEST(SafeOutputFile, AFullDiskIsReportedAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString small = dir.filePath("small");
    ASSERT_TRUE(QDir().mkpath(small));
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs mounts here";
    // Declared after dir and so destroyed before it: the mount is gone by the time the folder is
    // removed, also when an assertion returns early.
    const struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount(at.constData()); }
    } unmount{QFile::encodeName(small)};
    const QString path = small + "/report.xlsx";
    ASSERT_TRUE(WriteAll(path, "old report"));
    QString error;
    // 1 << 20 is 1,048,576 bytes, sixteen times the 65,536 the mount holds, so the write runs out
    // of space while the small old report still fits.
    EXPECT_FALSE(platform::WriteFileSafely(path, QByteArray(1 << 20, 'x'), Existing::Replace, {}, error));
    EXPECT_EQ(error, path + " cannot be written: No space left on device");
    EXPECT_EQ(ReadAll(path), "old report");
    EXPECT_EQ(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"report.xlsx"});
}

TEST(SafeOutputFile, TemporaryOwnerReadsOnlyAWholeProcessId)
{
    const QString marker = CSafeOutputFile::kTemporaryMarker;
    EXPECT_EQ(platform::TemporaryOwner(".a.MP4.dashplay-4242-k3.part", marker), 4242);
    // The last marker counts, since the output's own name may contain one: the owner is 77, not 1.
    EXPECT_EQ(platform::TemporaryOwner(".a.dashplay-1-x.dashplay-77-k3.part", marker), 77);
    // In turn: no digits, no dash after the number, a letter within it, a number too large for a
    // process id, no marker, and an empty name. Each gives 0, meaning no owner; 42x must not be
    // read as 42.
    for (const char *name : {".a.MP4.dashplay--k3.part", ".a.MP4.dashplay-42", ".a.MP4.dashplay-42x-1.part",
                             ".a.MP4.dashplay-99999999999999-1.part", ".a.MP4.k3.part", ""})
        EXPECT_EQ(platform::TemporaryOwner(name, marker), 0) << name;
}

} // namespace
