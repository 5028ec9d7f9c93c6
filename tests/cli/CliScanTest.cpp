/*
 * Runs the scan command over a folder of empty files and checks the rows it prints: kind letter,
 * date, name and path. Only names matter here, since the files have no content. The fixture builds
 * the folder tree, and the tests give the name pattern either as text on the command line or
 * through a skin document in a pack written on the spot. Together they cover rear-file removal,
 * sorting, the events filter, locale dates and refused input.
 */
#include "TestSupport.h"

#include "skin/CSkinPackWriter.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Must be in the global namespace, where QByteArray lives, for the test library to find it by
// argument type.
void PrintTo(const QByteArray &bytes, std::ostream *os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace
{

testsupport::ProcessResult Scan(const QStringList &args)
{
    return testsupport::RunCli(QStringList{QStringLiteral("scan")} + args);
}

// The card names of the recorder: YYYYMMDD_HHMMSS_KC.MP4, kind K in N/E/P,
// channel C in F/R.
const QString kSpec =
    QStringLiteral("year_start=0,year_end=3,month_start=4,month_end=5,day_start=6,day_end=7,"
                   "rear_start=17,rear_end=17,rear_check=R,event_check=_EF.MP4,"
                   "park_check=_PF.MP4");

class CliScan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *f :
             {"RECORD/20250222_064554_NF.MP4", "RECORD/20250222_064554_NR.MP4",
              "RECORD/20250221_070000_EF.MP4", "RECORD/20250221_070000_ER.MP4",
              "RECORD/old/20240101_000000_pf.MP4", // upper-cased before the markers are sought
              "RECORD/old/20240101_000000_PF.MP4",
              "RECORD/old/20231231_000000_NF.mp4", // the extension text is case-sensitive
              "RECORD/old/20231231_000000_nr.MP4", // a rear file in lower case
              "RECORD/notes.txt"})
            Touch(f);
    }
    // Creates missing parent folders, then an empty file; opening for writing is enough to make it
    // exist.
    void Touch(const char *relative)
    {
        const QString path = dir.filePath(QString::fromUtf8(relative));
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The date uses the system locale of the test process, so the tool has to run under the same
    // locale for the rows to match. The name column is in upper case while the path keeps the case
    // on disk, which is why they are passed separately.
    QByteArray Row(const char *letter, QDate date, const char *name, const char *relative) const
    {
        return QStringLiteral("%1\t%2\t%3\t%4\n")
            .arg(QString::fromUtf8(letter), QLocale::system().toString(date, QLocale::ShortFormat),
                 QString::fromUtf8(name), dir.filePath(QString::fromUtf8(relative)))
            .toUtf8();
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(CliScan, PrintsRowsInListOrder)
{
    // Four of the nine files remain. The three rear files go, among them the lower-case "nr", then
    // the one ending in .mp4 and the text file.
    const auto r = Scan({dir.path(), "--pattern", kSpec, "--ext", "MP4"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // Sorted by file name without regard to case; "pf" and "PF" keep scan
    // order, which depends on the folder listing, so both orders are fine.
    const QByteArray head =
        Row("P", QDate(2024, 1, 1), "20240101_000000_PF.MP4", "RECORD/old/20240101_000000_pf.MP4") +
        Row("P", QDate(2024, 1, 1), "20240101_000000_PF.MP4", "RECORD/old/20240101_000000_PF.MP4");
    const QByteArray swapped =
        Row("P", QDate(2024, 1, 1), "20240101_000000_PF.MP4", "RECORD/old/20240101_000000_PF.MP4") +
        Row("P", QDate(2024, 1, 1), "20240101_000000_PF.MP4", "RECORD/old/20240101_000000_pf.MP4");
    const QByteArray tail =
        Row("E", QDate(2025, 2, 21), "20250221_070000_EF.MP4", "RECORD/20250221_070000_EF.MP4") +
        Row("N", QDate(2025, 2, 22), "20250222_064554_NF.MP4", "RECORD/20250222_064554_NF.MP4");
    EXPECT_TRUE(r.out == head + tail || r.out == swapped + tail) << r.out.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
}

TEST_F(CliScan, ExtensionIsCaseSensitiveAndEventsFilterKeepsMarkedOnes)
{
    // Here the extension comes from the pattern text instead of --ext. Three rows stay, the two
    // parking files and the front event file; the parking ones have older names and so come first.
    auto r = Scan({dir.path(), "--pattern", kSpec + QStringLiteral(",video_ext=MP4"), "--events"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count('\n'), 3) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("NF.mp4")) << "the extension text is case-sensitive";
    EXPECT_FALSE(r.out.contains("_NF.MP4"));
    EXPECT_TRUE(r.out.startsWith("P\t"));
    EXPECT_TRUE(r.out.contains("\nE\t"));
}

TEST_F(CliScan, DatesFollowTheUsersLocale)
{
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", "de_DE.UTF-8");
    // The text is matched against the end of the name and need not begin at the dot, so "_NF.MP4"
    // picks a single file.
    const auto r = Scan({dir.filePath("RECORD"), "--pattern", kSpec, "--ext", "_NF.MP4"});
    // Restored before the assertion, which may leave the function.
    qputenv("LC_ALL", saved);
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("N\t22.02.25\t20250222_064554_NF.MP4\t")) << r.out.toStdString();
}

TEST_F(CliScan, ReadsThePatternFromASkinDocument)
{
    // Texts at the root and in nested groups; the loader keeps the last text
    // of a name, so the group's "rear_check" replaces the root's.
    const QString skin =
        QStringLiteral("<skin><text name=\"year_start\">0</text><text name=\"year_end\">3</text>"
                       "<text name=\"month_start\">4</text><text name=\"month_end\">5</text>"
                       "<text name=\"rear_check\">X</text>"
                       "<group><text name=\"day_start\">6</text><text name=\"day_end\">7</text>"
                       "<group><text name=\"rear_start\">17</text><text name=\"rear_end\">17</text>"
                       "<text name=\"rear_check\">R</text></group></group>"
                       "<text name=\"event_check\">_EF.MP4</text><text name=\"park_check\">_PF.MP4</text>"
                       "<text name=\"video_ext\">.MP4</text></skin>");
    // The document is stored as "open" and asked for as "Open", so the lookup must ignore case.
    CSkinPackWriter writer;
    ASSERT_TRUE(
        writer.Add(CSkinPackStore::Table::Skin, QStringLiteral("open"), CSkinPackWriter::EncodeText(skin)));
    const QString pack = dir.filePath(QStringLiteral("skin.qor"));
    ASSERT_TRUE(writer.Write(pack));

    // No --ext is given, as the skin's video_ext supplies it.
    const auto r = Scan({dir.filePath("RECORD"), "--pack", pack, "--skin", "Open"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.count('\n'), 4) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("_ER.MP4")) << r.out.toStdString();
    EXPECT_TRUE(r.out.endsWith(
        Row("N", QDate(2025, 2, 22), "20250222_064554_NF.MP4", "RECORD/20250222_064554_NF.MP4")))
        << r.out.toStdString();

    // A readable pack without the document and a pack that cannot be read both give status 1, but
    // with different messages.
    const auto missing = Scan({dir.filePath("RECORD"), "--pack", pack, "--skin", "main"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("no skin document \"main\"")) << missing.err.toStdString();
    const auto badPack =
        Scan({dir.filePath("RECORD"), "--pack", dir.filePath("nothing.qor"), "--skin", "open"});
    EXPECT_EQ(badPack.status, 1);
    EXPECT_TRUE(badPack.err.contains("cannot read skin pack")) << badPack.err.toStdString();
}

TEST_F(CliScan, RefusesIncompleteInput)
{
    struct Case {
        QStringList args;
        int status;
        const char *err;
    } cases[] = {
        {{}, 2, "usage:"},
        {{dir.path()}, 2, "usage:"},
        {{dir.path(), "--pattern", kSpec, "--pack", "p", "--skin", "s"}, 2, "usage:"},
        {{dir.path(), "--pack", "p"}, 2, "usage:"},
        {{dir.path(), "--pattern"}, 2, "usage:"},
        {{dir.path(), "--pattern", kSpec}, 1, "video_ext"},
        {{dir.path(), "--pattern", "year_start=0", "--ext", "MP4"}, 1, "year_end"},
        {{dir.path(), "--pattern", kSpec + ",colour=red", "--ext", "MP4"}, 1, "colour=red"},
        {{dir.path(), "--pattern", kSpec + ",day_end=seven", "--ext", "MP4"}, 1, "day_end"},
        {{dir.filePath("none"), "--pattern", kSpec, "--ext", "MP4"}, 1, "not a folder"},
    };
    for (const Case &c : cases) {
        const auto r = Scan(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}
