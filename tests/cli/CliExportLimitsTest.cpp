// export at its limits: ranges of a picture or less, a rear file that is no
// file, an index that claims more than the file holds, a package whose
// moment lies near the range's end.
#include "SampleFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::ReadAll;
using testsupport::RunCli;
using testsupport::WriteAll;

namespace
{

class CliExportLimits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A package is signed: with a key of the test's own, never the user's.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        const QStringList files =
            testsupport::MakeSampleFiles({dir.filePath("card"), "--seconds", "6", "--size", "160x120"});
        ASSERT_EQ(files.size(), 2);
        front = files[0];
        rear = files[1];
    }
    QStringList Entries(const QString &folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    QTemporaryDir dir;
    QString front, rear;
};

TEST_F(CliExportLimits, ARangeOfLessThanAPictureIsRefusedAndAShortOneNamedToTheMillisecond)
{
    const auto tiny = RunCli({"export", front, "--from", "0.0004", "--to", "0.02", dir.filePath("tiny")});
    EXPECT_EQ(tiny.status, 1);
    EXPECT_TRUE(tiny.err.contains("is shorter than one picture (33 ms)")) << tiny.err.constData();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tiny")));

    // Two pictures from a key frame: the tenths alone would name it 0.0-0.0.
    const auto shortOne = RunCli({"export", front, "--from", "0", "--to", "0.04", dir.filePath("short")});
    ASSERT_EQ(shortOne.status, 0) << shortOne.err.constData();
    const QString base = QFileInfo(front).completeBaseName();
    EXPECT_TRUE(Entries(dir.filePath("short")).contains(base + "_0.000-0.040s.MP4"))
        << Entries(dir.filePath("short")).join(' ').toStdString();
}

TEST_F(CliExportLimits, ARearFileThatIsNoFileIsReported)
{
    ASSERT_TRUE(QFile::remove(rear));
    ASSERT_EQ(::mkfifo(QFile::encodeName(rear).constData(), 0600), 0);
    const auto r = RunCli({"export", front, "--from", "1", "--to", "2", dir.filePath("out")}, {}, 30000);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, ("export: " + rear + " is a named pipe, not a file\n").toUtf8());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out")));
}

TEST_F(CliExportLimits, AnIndexThatClaimsMoreThanTheFileIsRefusedAsInfoRefusesIt)
{
    QByteArray bytes = ReadAll(front);
    const qsizetype stco = bytes.indexOf("stco");
    ASSERT_GT(stco, 0);
    // The first chunk of the first track, 4 GB on.
    bytes.replace(stco + 12, 4, QByteArray("\xFF\xFF\xFF\x00", 4));
    const QString crafted = dir.filePath("crafted/20170628_023411_NF.MP4");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("crafted")));
    ASSERT_TRUE(WriteAll(crafted, bytes));

    const auto info = RunCli({"info", crafted});
    EXPECT_NE(info.status, 0);
    const auto r = RunCli({"export", crafted, "--from", "1", "--to", "2", dir.filePath("out")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("its index lists samples beyond the end of the file")) << r.err.constData();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out")));
}

TEST_F(CliExportLimits, APackagesStillsLieInsideItsRange)
{
    const QString out = dir.filePath("package");
    const auto r = RunCli({"export", front, "--from", "2", "--to", "3", "--package", out});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    QStringList stills;
    for (const QString &folder : Entries(out))
        for (const QString &name : QDir(QDir(out).filePath(folder)).entryList({"*.jpg"}))
            stills << name;
    ASSERT_FALSE(stills.isEmpty());
    for (const QString &name : stills) {
        const double at = name.section('_', 1).chopped(5).toDouble(); // "front_2.5s.jpg"
        EXPECT_GE(at, 2.0) << name.toStdString();
        EXPECT_LE(at, 3.0) << name.toStdString(); // 2999 ms is named 3.0
    }
}

} // namespace
