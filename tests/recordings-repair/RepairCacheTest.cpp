// The folder of rebuilt copies stays within its bound: the oldest copies go
// first, the ones about to play and the ones still being written stay.
#include "recordings/repair/CRepairCache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using recordings::CRepairCache;

// A file of `bytes` bytes last changed `ageSeconds` ago.
void Put(const QDir &dir, const QString &name, qint64 bytes, int ageSeconds)
{
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(bytes));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
}

QStringList Names(const QDir &dir)
{
    return dir.entryList(QDir::Files, QDir::Name);
}

TEST(RepairCache, TrimRemovesTheOldestCopiesUntilTheFolderFits)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir dir(folder.path());
    const qint64 mb = 1024 * 1024;
    Put(dir, "a-oldest.MP4", 3 * mb, 500);
    Put(dir, "b-old.MP4", 3 * mb, 400);
    Put(dir, "c-playing.MP4", 3 * mb, 300); // old, but about to play
    Put(dir, "d.part-123", 3 * mb, 200);    // being written
    Put(dir, "e-new.MP4", 3 * mb, 100);
    const CRepairCache cache(folder.path());

    struct Case {
        qint64 limit;
        QStringList left;
    };
    // Each limit on the folder as the one before left it.
    const Case cases[] = {
        {16 * mb, {"a-oldest.MP4", "b-old.MP4", "c-playing.MP4", "d.part-123", "e-new.MP4"}},
        {12 * mb, {"b-old.MP4", "c-playing.MP4", "d.part-123", "e-new.MP4"}},
        {7 * mb, {"c-playing.MP4", "d.part-123"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit / mb);
        cache.Trim(c.limit, {dir.filePath("c-playing.MP4")});
        EXPECT_EQ(Names(dir), c.left);
    }
    // What cannot go stays, even over the bound.
    EXPECT_EQ(cache.Trim(0, {dir.filePath("c-playing.MP4")}), 6 * mb);
    EXPECT_EQ(Names(dir), (QStringList{"c-playing.MP4", "d.part-123"}));
}

TEST(RepairCache, TrimOfAMissingFolderRemovesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(CRepairCache(folder.filePath("none")).Trim(0, {}), 0);
}

} // namespace
