/*
 * Checks the path from a card's folders to the rows of a recording list: a folder scan fills a
 * string array, sorting orders it by file name, and row texts are cut from each path by a
 * positional name pattern. The sort and row tests feed literal paths and touch no disk. The scan
 * tests build a real tree of empty files in a temporary folder, since only names, links and
 * permissions matter there. Expected dates and times are mostly formatted through the system
 * locale at run time, so results do not depend on the machine's settings.
 */
#include "recordings/CSortStringArray.h"
#include "recordings/FolderScan.h"
#include "recordings/RecordingRows.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include "RecordingTestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Creates an empty file along with its parent folders. A failed ASSERT returns from this helper
// only; the calling test runs on with the failure recorded.
void Touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Strips the root and the slash after it by length alone, so each path must begin with root, and
// root must carry no trailing slash.
QStringList Relative(const QString &root, const QStringList &paths)
{
    QStringList out;
    for (const QString &p : paths)
        out << p.mid(root.size() + 1);
    return out;
}

} // namespace

TEST(CSortStringArray, SortsByFileNameIgnoringCaseAndKeepsTies)
{
    CSortStringArray catalogue{
        "/z/b.mp4", "/a/C.mp4", "/y/B.MP4", "/b/a.mp4", "/x/b.mp4", "noslash.mp4", "/c/A.mp4",
    };
    catalogue.Sort();
    // Folders do not count; equal names (b.mp4, B.MP4, b.mp4) and (a, A) keep
    // their previous relative order.
    const QStringList expected{
        "/b/a.mp4", "/c/A.mp4", "/z/b.mp4", "/y/B.MP4", "/x/b.mp4", "/a/C.mp4", "noslash.mp4",
    };
    EXPECT_EQ(QStringList(catalogue), expected);

    CSortStringArray empty;
    empty.Sort();
    EXPECT_TRUE(empty.isEmpty());
}

TEST(CSortStringArray, SortIsStableOnManyEqualKeys)
{
    CSortStringArray catalogue;
    // Even i gives "SAME.MP4" and odd i "same.mp4", equal keys once case is ignored. The folder
    // number is padded to three digits so that plain string order equals insertion order: "/f009/"
    // comes before "/f010/".
    for (int i = 0; i < 500; ++i)
        catalogue
            << QStringLiteral("/f%1/%2").arg(i, 3, 10, QLatin1Char('0')).arg(i % 2 ? "same.mp4" : "SAME.MP4");
    // Appended last but due first, so the array has to be really reordered while the 500 ties stay
    // put.
    catalogue << "/a/aaa.mp4";
    catalogue.Sort();
    EXPECT_EQ(catalogue.first(), QStringLiteral("/a/aaa.mp4"));
    // Starts at 1 to skip "/a/aaa.mp4". Neighbours differ in the folder number before the name is
    // reached, so the comparison never depends on the case of the name.
    for (int i = 1; i < catalogue.size() - 1; ++i)
        EXPECT_LT(catalogue[i], catalogue[i + 1]) << "scan order kept among equal names";
}

TEST(RecordingRows, RowTextsUpperCaseTheNameAndFormatTheDate)
{
    CRecordName p = CardPattern();
    const RecordingRow row = RowTexts(QStringLiteral("/c/event/20240315_142530_f.mp4"), p);
    EXPECT_EQ(row.typeLetter, QStringLiteral("E")) << "markers are matched on the upper-cased path";
    EXPECT_EQ(row.fileName, QStringLiteral("20240315_142530_F.MP4"));
    EXPECT_EQ(row.date, QLocale::system().toString(QDate(2024, 3, 15), QLocale::ShortFormat));
    EXPECT_FALSE(row.date.isEmpty());
    EXPECT_TRUE(row.time.isEmpty()); // the pattern places no time
    // Positions count from the start of the file name: in "20240315_142530_f.mp4" the six
    // characters from 9 are "142530", shown as 14:25:30.
    p.SetTimeField({9, 6});
    EXPECT_EQ(RowTexts(QStringLiteral("/c/20240315_142530_f.mp4"), p).time,
              FormatLocalDate(QStringLiteral("14:25:30"), LocalDateKind::Time));

    // A name that holds no date still gives a row, with an empty date.
    const RecordingRow odd = RowTexts(QStringLiteral("/c/clip_x.mp4"), p);
    // The year field would read "clip", which is no number. The letter is N because the path holds
    // neither the event nor the park marker.
    EXPECT_TRUE(odd.date.isEmpty());
    EXPECT_EQ(odd.typeLetter, QStringLiteral("N"));
    EXPECT_EQ(odd.fileName, QStringLiteral("CLIP_X.MP4"));
}

TEST(RecordingRows, UpperCasingKeepsPositions)
{
    // "ß" upper-cases to "SS" in full case mapping, which would shift every
    // field behind it.
    CRecordName p;
    // The "ß" is one UTF-16 unit, so the year starts at 2. Were it widened to "SS", the same field
    // would read "_202" and the date would be lost.
    p.SetYearField({2, 4});
    p.SetMonthField({6, 2});
    p.SetDayField({8, 2});
    const RecordingRow row = RowTexts(QString::fromUtf8("/c/\xC3\x9F_20240315.mp4"), p);
    EXPECT_EQ(row.fileName, QString::fromUtf8("\xC3\x9F_20240315.MP4"));
    EXPECT_EQ(row.date, QLocale::system().toString(QDate(2024, 3, 15), QLocale::ShortFormat));
}

TEST(RecordingRows, FormatLocalDateParsesStrictly)
{
    const QLocale locale = QLocale::system();
    struct Case {
        const char *text;
        QDate date; // null: no parse
    } cases[] = {
        {"2024-03-15", QDate(2024, 3, 15)},
        {"2024-3-5", QDate(2024, 3, 5)},
        {"2024-02-29", QDate(2024, 2, 29)},
        {"2023-02-29", {}},
        {"2024-13-01", {}},
        {"2024-00-10", {}},
        {"24-03-15", {}},
        {"2024-03-15x", {}},
        {" 2024-03-15", {}},
        {"2024/03/15", {}},
        {"2024--15", {}},
        {"20A4-03-15", {}},
        {"", {}},
    };
    for (const Case &c : cases) {
        // A default QDate is invalid and stands for an expected empty text; Qt compares null and
        // empty strings as equal.
        const QString expected = c.date.isValid() ? locale.toString(c.date, QLocale::ShortFormat) : QString();
        EXPECT_EQ(FormatLocalDate(QString::fromUtf8(c.text), LocalDateKind::Date), expected) << c.text;
    }
    // Only emptiness is checked, as the wording of a time varies with the locale.
    EXPECT_FALSE(FormatLocalDate(QStringLiteral("13:05:09"), LocalDateKind::Time).isEmpty());
    EXPECT_TRUE(FormatLocalDate(QStringLiteral("25:00:00"), LocalDateKind::Time).isEmpty());
    EXPECT_TRUE(FormatLocalDate(QString(), LocalDateKind::Time).isEmpty());
}

class ScanFolderTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    QString at(const char *relative) const { return root() + QLatin1Char('/') + QString::fromUtf8(relative); }
};

TEST_F(ScanFolderTest, ListsFrontFilesOfEveryDepthBreadthFirst)
{
    for (const char *f :
         {"20240101_000000_F.MP4", "NORMAL/20240102_000000_F.MP4", "NORMAL/20240102_000000_R.MP4",
          "NORMAL/20240102_000001_r.mp4", // rear in another case: still left out
          "EVENT/a/b/c/20240103_000000_F.MP4", "EVENT/20240104_000000_F.MP4.bak", // extension inside
          "PARK/20240105_000000_F.mp4", // extension in another case: not listed
          "PARK/notes.txt"})
        Touch(at(f));
    CRecordName p = CardPattern();
    // The old entry must be gone afterwards: a scan replaces the list instead of adding to it.
    CSortStringArray catalogue{"stale entry"};
    ScanFolder(root(), QStringLiteral(".MP4"), p, catalogue);

    QStringList found = Relative(root(), catalogue);
    EXPECT_EQ(found.first(), QStringLiteral("20240101_000000_F.MP4")) << "the root's files come first";
    EXPECT_EQ(found.last(), QStringLiteral("EVENT/a/b/c/20240103_000000_F.MP4")) << "the deepest come last";
    // Order among folders of the same depth is left open, so the full comparison is made on a
    // sorted copy, after the first and last entries were checked in scan order.
    found.sort();
    EXPECT_EQ(found, (QStringList{"20240101_000000_F.MP4", "EVENT/20240104_000000_F.MP4.bak",
                                  "EVENT/a/b/c/20240103_000000_F.MP4", "NORMAL/20240102_000000_F.MP4"}));

    // With no channel field every file with the extension is listed.
    p.SetChannelField({0, -1});
    ScanFolder(root(), QStringLiteral(".MP4"), p, catalogue);
    // The four above plus "NORMAL/20240102_000000_R.MP4"; names ending in ".mp4" still do not
    // match ".MP4".
    EXPECT_EQ(catalogue.size(), 5);
}

TEST_F(ScanFolderTest, NamesDifferingInCaseSortNextToEachOtherInScanOrder)
{
    Touch(at("A/20240101_000000_F.MP4"));
    Touch(at("B/20240101_000000_f.MP4"));
    Touch(at("20240101_000001_F.MP4"));
    CRecordName p = CardPattern();
    CSortStringArray catalogue;
    ScanFolder(root(), QStringLiteral(".MP4"), p, catalogue);
    // The file system decides whether A or B is listed first, so the scan order is saved before
    // sorting and compared with, not assumed.
    CSortStringArray scanned = catalogue;
    catalogue.Sort();
    ASSERT_EQ(catalogue.size(), 3);
    EXPECT_EQ(catalogue[2], at("20240101_000001_F.MP4"));
    // The two equal names keep the order the scan found them in.
    EXPECT_EQ(
        catalogue.indexOf(at("A/20240101_000000_F.MP4")) < catalogue.indexOf(at("B/20240101_000000_f.MP4")),
        scanned.indexOf(at("A/20240101_000000_F.MP4")) < scanned.indexOf(at("B/20240101_000000_f.MP4")));
}

TEST_F(ScanFolderTest, TheListStaysOnTheCard)
{
    // Targets are stored as given, so a relative one resolves from the folder holding the link:
    // ".." in DCIM/up leads to the root, which also contains "outside".
    const auto link = [&](const QString &target, const char *name) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at(name)).constData()),
                  0)
            << name;
    };
    Touch(at("DCIM/20240101_000000_F.MP4"));
    Touch(at("DCIM/sub/20240102_000000_F.MP4"));
    Touch(at("outside/20240202_000000_F.MP4"));
    Touch(at("DCIM/.dashplay-export-42-x/20240101_000000_F_0.0-1.0s.MP4")); // a killed export's
    Touch(at("DCIM/.Trash-0/20240103_000000_F.MP4"));
    Touch(at("DCIM/20240101_000000_F_0.0-1.0s.MP4"));       // an exported clip
    Touch(at("DCIM/20240101_000000_F_0.0-1.0s_video.MP4")); // and its video
    link("..", "DCIM/up");
    link(".", "DCIM/self");
    link("/", "DCIM/root");
    link(at("outside"), "DCIM/linked");
    // A second way into a folder already on the card; its file must be listed once, not twice.
    link(at("DCIM/sub"), "DCIM/sub-again");
    link(at("DCIM/sub/20240102_000000_F.MP4"), "DCIM/20240303_000000_F.MP4"); // on the card
    link(at("outside/20240202_000000_F.MP4"), "DCIM/20240404_000000_F.MP4");  // off it
    link("missing", "DCIM/dangling.MP4");

    CRecordName p = CardPattern();
    CSortStringArray catalogue;
    ScanFolder(at("DCIM"), QStringLiteral(".MP4"), p, catalogue);
    QStringList found = Relative(root(), catalogue);
    found.sort();
    EXPECT_EQ(found, (QStringList{"DCIM/20240101_000000_F.MP4", "DCIM/20240303_000000_F.MP4",
                                  "DCIM/sub/20240102_000000_F.MP4"}));

    // Scanned through a link, the card is still the card.
    link(at("DCIM"), "card");
    ScanFolder(at("card"), QStringLiteral(".MP4"), p, catalogue);
    EXPECT_EQ(catalogue.size(), 3);
}

TEST_F(ScanFolderTest, UnreadableFoldersContributeNothing)
{
    CRecordName p = CardPattern();
    CSortStringArray catalogue{"stale"};
    ScanFolder(at("no-such-folder"), QStringLiteral(".MP4"), p, catalogue);
    EXPECT_TRUE(catalogue.isEmpty());
    // QDir takes an empty path as the current directory, so this case must yield an empty list
    // explicitly.
    ScanFolder(QString(), QStringLiteral(".MP4"), p, catalogue);
    EXPECT_TRUE(catalogue.isEmpty());

    Touch(at("open/20240101_000000_F.MP4"));
    Touch(at("locked/20240102_000000_F.MP4"));
    QFile::setPermissions(at("locked"), QFileDevice::Permissions());
    if (::geteuid() == 0) {
        // Permissions do not bind root: scan as an unprivileged user in a
        // child process, which reports the paths it found through a pipe.
        QFile::setPermissions(root(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
        // QTemporaryDir creates its folder for the owner alone, hence the wider permissions set
        // above; without them the child could not even enter the root.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            // The group goes first: once the user ID is dropped, the process may no longer change
            // its group.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            // Fills the child's own copy of the catalogue; the parent's is untouched by it.
            // Leaving through _exit skips destructors, so the child does not delete the shared
            // temporary folder.
            ScanFolder(root(), QStringLiteral(".MP4"), p, catalogue);
            const QByteArray found = catalogue.join(QLatin1Char('\n')).toUtf8();
            const bool written = ::write(fds[1], found.constData(), size_t(found.size())) == found.size();
            ::_exit(written ? 0 : 4);
        }
        ::close(fds[1]);
        QByteArray found;
        char buffer[4096];
        // Reading ends when every write end is closed, which is why the parent closed its own
        // first. Draining the pipe before waiting also keeps a child with much output from
        // blocking.
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            found.append(buffer, n);
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        catalogue = CSortStringArray(QString::fromUtf8(found).split(QLatin1Char('\n')));
    } else {
        ScanFolder(root(), QStringLiteral(".MP4"), p, catalogue);
    }
    // Access is restored so that the temporary folder can be emptied and removed when the fixture
    // ends.
    QFile::setPermissions(at("locked"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(Relative(root(), catalogue), QStringList{"open/20240101_000000_F.MP4"});
}
