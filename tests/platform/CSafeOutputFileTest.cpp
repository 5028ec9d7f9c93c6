/*
 * Tests writing an output file by way of a temporary one. Open checks the destination and makes
 * the temporary file, the caller fills it through TemporaryPath, and Commit puts it under the
 * final name; an object destroyed before Commit leaves nothing behind. The tests go through that
 * order on real temporary folders and compare the names, bytes and modes found there afterwards.
 * They also cover destinations that must be refused, namely existing files, inputs and things that
 * aren't regular files, and the one-call form WriteFileSafely.
 */
#include "platform/CSafeOutputFile.h"

#include "PipeAndSocketFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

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
    // device nodes and dangling links are left out otherwise. Sorting by name makes two listings
    // comparable.
    return QDir(dir.path())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Gives the permission bits with set-id and sticky bits but without the file type, or 0 when stat
// fails. It follows links.
unsigned Mode(const QString &path)
{
    struct stat info {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The steps stop at the first failure, so a temporary file that was not fully written is never
// committed. On false the caller reads the reason from the object's Error.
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
        // The temporary file sits in the destination's own folder, hence on the same file system,
        // where a rename can put it in place.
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
    // The mask can only be read by setting another, so it was set to 0 and put back at once. With
    // a mask of 022 the expected mode is 0644.
    EXPECT_EQ(Mode(path), 0666u & ~mask);
}

TEST(SafeOutputFile, ExistingFileIsReplacedOnlyWhenAllowedAndKeepsItsMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.MP4");
    ASSERT_TRUE(WriteAll(path, "old"));
    // Mode 0600 differs from the 0644 that a new file gets under the common mask 022, so the check
    // further down can tell a kept mode from a fresh one.
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // Without a second argument an existing file is refused, and already at Open, before any bytes
    // are written.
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

// Open succeeds here because the name is still free. Commit therefore has to look again, and in a
// way that can't overwrite a file made in between.
TEST(SafeOutputFile, AFileThatAppearsMeanwhileIsNotReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.MP4");
    CSafeOutputFile out(path);
    ASSERT_TRUE(out.Open());
    ASSERT_TRUE(WriteAll(out.TemporaryPath(), "ours"));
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
    // QFile::link makes symbolic links on Unix, so the hard link needs the system call. It has no
    // target path to follow: only the identity of the file shows that it is the reference.
    ASSERT_EQ(
        ::link(QFile::encodeName(reference).constData(), QFile::encodeName(dir.filePath("hard")).constData()),
        0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_TRUE(testsupport::MakeFifo(dir.filePath("fifo")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));
    // A device node of the test's own, the kind /dev/full is (root only).
    const bool device =
        ::mknod(QFile::encodeName(dir.filePath("full")).constData(), S_IFCHR | 0600, makedev(1, 7)) == 0;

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
    // Taken after the whole setup, so the comparison at the end shows up a temporary file left by
    // a refused Open as well as a lost entry.
    const QStringList before = Names(dir);
    for (const Case &c : cases) {
        // Making a device node needs privileges. Without them there is no "full" entry, and a
        // CSafeOutputFile would simply find a free name.
        if (QLatin1String(c.name) == QLatin1String("full") && !device)
            continue;
        const QString path = dir.filePath(c.name);
        SCOPED_TRACE(path.toStdString());
        // Replace only gives leave to overwrite an ordinary file. Inputs, folders, pipes and the
        // rest must be refused with the same reason under both settings.
        for (const Existing existing : {Existing::Refuse, Existing::Replace}) {
            CSafeOutputFile out(path, existing, {input, reference});
            EXPECT_FALSE(out.Open());
            EXPECT_EQ(out.GetRefusal(), c.refusal);
            // For "hard" the expected text becomes PATH, "is the same file as", the path of
            // reference.MP4 and "which is never written to". The empty error marks the one row
            // whose message names the missing folder instead.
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
        // lstat looks at the entry itself, which must still be the device node and not a regular
        // file put in its place.
        EXPECT_EQ(::lstat(QFile::encodeName(dir.filePath("full")).constData(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
    }
}

// A whole file written over a link replaces the link: what it pointed to
// keeps its bytes (a save through a link must not overwrite a recording).
TEST(SafeOutputFile, WritingOverALinkReplacesTheLinkNotItsTarget)
{
    QTemporaryDir dir;
    const QString recording = dir.filePath("recording.MP4");
    ASSERT_TRUE(WriteAll(recording, "recording bytes"));
    const QString photo = dir.filePath("photo.jpg");
    ASSERT_TRUE(QFile::link(recording, photo));
    QString error;
    // The list of inputs is empty here, so the link's target isn't protected by name. With the
    // recording in that list the same link would be refused, as "link-to-input" is above.
    ASSERT_TRUE(platform::WriteFileSafely(photo, "jpeg bytes", Existing::Replace, {}, error))
        << error.toStdString();
    EXPECT_EQ(ReadAll(recording), "recording bytes");
    EXPECT_EQ(ReadAll(photo), "jpeg bytes");
    // An empty target means that photo.jpg is no longer a link but a file of its own.
    EXPECT_TRUE(QFile::symLinkTarget(photo).isEmpty());

    ASSERT_TRUE(testsupport::MakeFifo(dir.filePath("pipe.jpg")));
    EXPECT_FALSE(platform::WriteFileSafely(dir.filePath("pipe.jpg"), "x", Existing::Replace, {}, error));
    EXPECT_EQ(error, dir.filePath("pipe.jpg") + " is a named pipe; the output must be a new name or a file");
    // The refused pipe is still there, and neither call has left a temporary file.
    EXPECT_EQ(Names(dir), (QStringList{"photo.jpg", "pipe.jpg", "recording.MP4"}));
}

} // namespace
