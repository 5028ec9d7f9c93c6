/*
 * Tests opening paths given by a user, where only a regular file may be opened. OpenRegularFile
 * gives a descriptor, the kind of thing found and an error text; the tests set up one entry of
 * each kind in a temporary folder and compare all three. The last test covers a regular file that
 * can't be read for lack of permission.
 */
#include "platform/UserFile.h"

#include "PipeAndSocketFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::FileKind;
using platform::Links;

namespace
{

TEST(UserFile, OnlyRegularFilesOpenAndEveryOtherKindIsNamed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("file.bin");
    ASSERT_TRUE(testsupport::WriteAll(file, "recording"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_TRUE(testsupport::MakeFifo(dir.filePath("fifo")));
    ASSERT_TRUE(testsupport::MakeSocketFile(dir.filePath("socket")));
    ASSERT_TRUE(QFile::link(file, dir.filePath("link")));
    // Following a link must lead to the check of what it points to; here that is a pipe, which is
    // refused as one.
    ASSERT_TRUE(QFile::link(dir.filePath("fifo"), dir.filePath("link-to-fifo")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("dangling")));

    // In "file.bin/below" a regular file stands where a folder should be, and this counts as
    // missing. A dangling link has the same kind, but its own message.
    struct Case {
        const char *name; // below the folder, or an absolute path
        Links links;
        FileKind kind;
        const char *error; // after "PATH "; empty when it opens
    } cases[] = {
        {"file.bin", Links::Follow, FileKind::Regular, ""},
        {"link", Links::Follow, FileKind::Regular, ""},
        {"link", Links::Refuse, FileKind::Link, "is a symbolic link, not a file"},
        {"folder", Links::Follow, FileKind::Folder, "is a folder, not a file"},
        {"fifo", Links::Follow, FileKind::Pipe, "is a named pipe, not a file"},
        {"link-to-fifo", Links::Follow, FileKind::Pipe, "is a named pipe, not a file"},
        {"socket", Links::Follow, FileKind::Socket, "is a socket, not a file"},
        {"/dev/null", Links::Follow, FileKind::CharacterDevice, "is a character device, not a file"},
        {"missing", Links::Follow, FileKind::Missing, "does not exist"},
        {"file.bin/below", Links::Follow, FileKind::Missing, "does not exist"},
        {"dangling", Links::Follow, FileKind::Missing, "is a link to nothing"},
    };
    for (const Case &c : cases) {
        const QString path = c.name[0] == '/' ? QString::fromUtf8(c.name) : dir.filePath(c.name);
        SCOPED_TRACE(path.toStdString());
        QElapsedTimer clock;
        clock.start();
        QString error;
        // No row expects Other, so a call that fails to set the kind is noticed.
        FileKind kind = FileKind::Other;
        const platform::UniqueFd fd = platform::OpenRegularFile(path, error, c.links, &kind);
        // A plain open of a pipe for reading waits until someone opens it for writing, and nobody
        // does here.
        EXPECT_LT(clock.elapsed(), 2000); // a named pipe does not block
        EXPECT_EQ(kind, c.kind);
        if (*c.error) {
            EXPECT_FALSE(fd.IsValid());
            EXPECT_EQ(error, path + ' ' + c.error);
        } else {
            ASSERT_TRUE(fd.IsValid()) << error.toStdString();
            char bytes[16] = {};
            // "recording" has 9 bytes and the buffer 16, so one read returns the whole content.
            EXPECT_EQ(::read(fd.Get(), bytes, sizeof bytes), 9); // blocking again, and the file's bytes
        }
    }
}

TEST(UserFile, AnUnreadableFileSaysWhy)
{
    // Root passes the permission check, so the refusal expected below would not happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    QTemporaryDir dir;
    const QString file = dir.filePath("locked");
    ASSERT_TRUE(testsupport::WriteAll(file, "x"));
    // Leaves only the owner's write bit, mode 0200, so that even the owner can't read the file.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::WriteOwner));
    QString error;
    EXPECT_FALSE(platform::IsReadableRegularFile(file, error));
    // The part after the colon is the system's own text for EACCES.
    EXPECT_EQ(error, file + " cannot be read: Permission denied");
}

} // namespace
