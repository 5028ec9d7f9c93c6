// Deleting a recording touches its front file and its rear file, nothing else.
#include "app/RecordingDeletion.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace
{

// Each test gets a new fixture object and so its own temporary folder, which is removed with its
// contents afterwards. Tests can therefore reuse names such as a_NF.MP4.
class RecordingDeletion : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a usable folder.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const QString &name) const { return m_dir.filePath(name); }
    // Creates a one-byte file and returns its full path. The QFile closes when the function
    // returns, so nothing holds the file open during the deletion. EXPECT is used because ASSERT
    // can't be used in a function that returns a value.
    QString Make(const QString &name) const
    {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
        return Path(name);
    }

    QTemporaryDir m_dir;
};

TEST_F(RecordingDeletion, FrontAndRearGoOthersStay)
{
    const QString front = Make(u"20170628_091200_NF.MP4"_qs);
    const QString rear = Make(u"20170628_091200_NR.MP4"_qs);
    const QString other = Make(u"20170628_091300_NF.MP4"_qs);
    EXPECT_EQ(app::DeleteRecordingFiles(front, rear), app::DeleteOutcome::Deleted);
    EXPECT_FALSE(QFile::exists(front));
    EXPECT_FALSE(QFile::exists(rear));
    EXPECT_TRUE(QFile::exists(other));
}

TEST_F(RecordingDeletion, MissingOrEmptyRearIsNoError)
{
    const QString front = Make(u"a_NF.MP4"_qs);
    // A rear file can be absent in two ways, as a path where nothing exists or as an empty path.
    // Both still count as Deleted.
    EXPECT_EQ(app::DeleteRecordingFiles(front, Path(u"a_NR.MP4"_qs)), app::DeleteOutcome::Deleted);
    const QString single = Make(u"b_NF.MP4"_qs);
    EXPECT_EQ(app::DeleteRecordingFiles(single, QString()), app::DeleteOutcome::Deleted);
    EXPECT_FALSE(QFile::exists(single));
}

TEST_F(RecordingDeletion, MissingFrontDeletesNothing)
{
    const QString rear = Make(u"a_NR.MP4"_qs);
    // The front file decides: if it can't be deleted, the rear file must not be touched, so a
    // recording never loses only its rear half.
    EXPECT_EQ(app::DeleteRecordingFiles(Path(u"a_NF.MP4"_qs), rear), app::DeleteOutcome::FrontFailed);
    EXPECT_TRUE(QFile::exists(rear));
    EXPECT_EQ(app::DeleteRecordingFiles(QString(), rear), app::DeleteOutcome::FrontFailed);
}

TEST_F(RecordingDeletion, LinksLoseTheLinkNotTheTarget)
{
    QDir(m_dir.path()).mkdir(u"elsewhere"_qs);
    const QString target = Make(u"elsewhere/precious.MP4"_qs);
    const QString rearTarget = Make(u"elsewhere/precious_rear.MP4"_qs);
    const QString front = Path(u"a_NF.MP4"_qs);
    const QString rear = Path(u"a_NR.MP4"_qs);
    ASSERT_TRUE(QFile::link(target, front));
    ASSERT_TRUE(QFile::link(rearTarget, rear));
    EXPECT_EQ(app::DeleteRecordingFiles(front, rear), app::DeleteOutcome::Deleted);
    // isSymLink() looks at the link itself. QFile::exists() follows it and would also be false for
    // a link left behind after its target was deleted.
    EXPECT_FALSE(QFileInfo(front).isSymLink());
    EXPECT_FALSE(QFileInfo(rear).isSymLink());
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(QFile::exists(rearTarget));
}

TEST_F(RecordingDeletion, FoldersAreRefused)
{
    QDir(m_dir.path()).mkdir(u"a_NF.MP4"_qs);
    EXPECT_EQ(app::DeleteRecordingFiles(Path(u"a_NF.MP4"_qs), QString()), app::DeleteOutcome::FrontFailed);
    EXPECT_TRUE(QFileInfo(Path(u"a_NF.MP4"_qs)).isDir());

    const QString front = Make(u"b_NF.MP4"_qs);
    QDir(m_dir.path()).mkdir(u"b_NR.MP4"_qs);
    // The front is a plain file here, so the result has to name the rear as the part that failed.
    EXPECT_EQ(app::DeleteRecordingFiles(front, Path(u"b_NR.MP4"_qs)), app::DeleteOutcome::RearFailed);
    EXPECT_TRUE(QFileInfo(Path(u"b_NR.MP4"_qs)).isDir());
}

TEST_F(RecordingDeletion, ReadOnlyFolderFailsTheFront)
{
    QDir(m_dir.path()).mkdir(u"ro"_qs);
    // Both files have to be made before the folder loses its write permission.
    const QString front = Make(u"ro/a_NF.MP4"_qs);
    const QString probe = Make(u"ro/probe"_qs);
    const auto writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Deleting a file needs write permission on its folder, not on the file. The execute bit stays
    // so that the files inside can still be reached.
    QFile::setPermissions(Path(u"ro"_qs), QFile::ReadOwner | QFile::ExeOwner);
    if (QFile::remove(probe)) { // root deletes anyway
        QFile::setPermissions(Path(u"ro"_qs), writable);
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    EXPECT_EQ(app::DeleteRecordingFiles(front, QString()), app::DeleteOutcome::FrontFailed);
    // Write permission comes back before the test ends, as the temporary folder could not be
    // emptied without it.
    QFile::setPermissions(Path(u"ro"_qs), writable);
    EXPECT_TRUE(QFile::exists(front));
}

} // namespace
