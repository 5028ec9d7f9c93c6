/*
 * Writes accident reports from the packed template and reads them back with an independent
 * spreadsheet reader, so a fault shared by writing and reading code of the program cannot hide.
 * Before each test the fixture reads the untouched template, whose facts serve as the baseline for
 * what a filled report must keep. A test opens the template, sets cells or inserts pictures, saves
 * into its own temporary folder and compares the JSON facts that come back. Picture sizes are
 * worked out in points, partly through FitPicture, and compared in the file's own units.
 */
#include "reports/COpcPackage.h"
#include "reports/CReportWorkbook.h"
#include "reports/PictureFit.h"

#include "WorkbookCheck.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace reports;
using testsupport::CheckWorkbook;
using testsupport::TemplatePath;

namespace
{

// Drawing sizes in the file are in EMU, 914400 to the inch; a point is 1/72 inch, hence 914400 /
// 72 = 12700.
constexpr double kEmuPerPoint = 12700;

// The six cells of a report: (row, column) and a text.
struct Cell {
    // Both count from 0, while the name counts rows from 1: column 42 is 26 + 16, so AQ, and row 1
    // is the second row, giving AQ2.
    int row, column;
    const char *name;
    const char *text;
};
const Cell kReportCells[] = {
    {1, 42, "AQ2", "2024"},       {1, 46, "AU2", "06"},        {1, 49, "AX2", "28"},
    {11, 7, "H12", "2017-06-28"}, {11, 22, "W12", "09:12:05"}, {13, 7, "H14", "Main Street 1, Springfield"},
};

// Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. The path
// therefore comes back even when saving failed, and the caller's own checks still run.
QString WriteJpeg(const QTemporaryDir &dir, const QString &name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path, "JPG"));
    return path;
}

// gtest builds a new fixture for each test, so no test sees the files or the template facts of
// another.
class ReportWorkbookTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The checker reports failure through an "error" key, not an empty result. A fatal failure
        // here keeps the test body from running against a baseline that was never read.
        templateFacts = CheckWorkbook(TemplatePath());
        ASSERT_FALSE(templateFacts.contains(QStringLiteral("error")))
            << templateFacts.value(QStringLiteral("error")).toString().toStdString();
    }

    // The workbook saved and read back; fails the test when the reader cannot.
    QJsonObject SaveAndCheck(CReportWorkbook &book, const QString &name)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(book.Save(path)) << book.ErrorString().toStdString();
        QJsonObject facts = CheckWorkbook(path);
        // This check has to stand beside the next one: an error result has no "problems" key,
        // which reads as an empty array and would pass as a sound package.
        EXPECT_FALSE(facts.contains(QStringLiteral("error")))
            << facts.value(QStringLiteral("error")).toString().toStdString();
        EXPECT_EQ(facts.value(QStringLiteral("problems")).toArray(), QJsonArray());
        return facts;
    }

    // Deletes the folder and the reports in it when the fixture is destroyed.
    QTemporaryDir dir;
    QJsonObject templateFacts;
};

// Compares the size of `expected` and ignores its position; the place is given by the anchor cell,
// counted from 0, so column 2 and row 34 mean C35. The tolerance of 1 EMU allows for rounding to
// whole units.
void ExpectPicture(const QJsonObject &picture, const QRectF &expected, int column, int row)
{
    EXPECT_EQ(picture.value(QStringLiteral("kind")).toString(), QStringLiteral("oneCellAnchor"));
    EXPECT_EQ(picture.value(QStringLiteral("col")).toInt(), column);
    EXPECT_EQ(picture.value(QStringLiteral("row")).toInt(), row);
    EXPECT_TRUE(picture.value(QStringLiteral("jpeg")).toBool());
    EXPECT_NEAR(picture.value(QStringLiteral("cx")).toDouble(), expected.width() * kEmuPerPoint, 1);
    EXPECT_NEAR(picture.value(QStringLiteral("cy")).toDouble(), expected.height() * kEmuPerPoint, 1);
}

} // namespace

TEST_F(ReportWorkbookTest, TemplateIsAnA4FormWithTheReportCellsEmpty)
{
    EXPECT_EQ(templateFacts.value(QStringLiteral("problems")).toArray(), QJsonArray());
    EXPECT_EQ(templateFacts.value(QStringLiteral("sheet")).toString(), QStringLiteral("Report"));
    const QJsonObject page = templateFacts.value(QStringLiteral("page")).toObject();
    EXPECT_EQ(page.value(QStringLiteral("paperSize")).toString(), QStringLiteral("9")); // A4
    EXPECT_EQ(page.value(QStringLiteral("orientation")).toString(), QStringLiteral("portrait"));
    const QJsonObject cells = templateFacts.value(QStringLiteral("cells")).toObject();
    EXPECT_EQ(cells.value(QStringLiteral("A1")).toString(), QStringLiteral("ACCIDENT REPORT"));
    for (const Cell &c : kReportCells)
        EXPECT_FALSE(cells.contains(QLatin1String(c.name))) << c.name;
    EXPECT_TRUE(templateFacts.value(QStringLiteral("pictures")).toArray().isEmpty());

    CReportWorkbook book;
    ASSERT_TRUE(book.OpenWorkbook(TemplatePath())) << book.ErrorString().toStdString();
    // 52 columns of 13 pixels; the picture box starts below 34 rows of the form.
    EXPECT_EQ(book.RangeRect(QStringLiteral("C35"), QStringLiteral("AH54")), QRectF(19.5, 527, 312, 175));
    // 13 pixels at 96 to the inch are 9.75 points. Column C thus starts at 2 x 9.75 = 19.5, C to
    // AH is 32 columns or 312 points, and A to AZ is 52 columns or 507 points.
    EXPECT_EQ(book.RangeRect(QStringLiteral("A1"), QStringLiteral("AZ1")), QRectF(0, 0, 507, 30));
}

TEST_F(ReportWorkbookTest, FillsTheSixCellsAndThePictureAndKeepsTheTemplate)
{
    CReportWorkbook book;
    ASSERT_TRUE(book.OpenWorkbook(TemplatePath())) << book.ErrorString().toStdString();
    for (const Cell &c : kReportCells)
        EXPECT_TRUE(book.SetCellText(c.row, c.column, QString::fromUtf8(c.text)));
    const QString jpeg = WriteJpeg(dir, QStringLiteral("crash.jpg"), QSize(1280, 720));
    ASSERT_TRUE(book.InsertPicture(jpeg, 1.38)) << book.ErrorString().toStdString();

    const QJsonObject facts = SaveAndCheck(book, QStringLiteral("crash.xlsx"));
    // The template's cells plus the six texts must equal the whole result, so a label that was
    // lost or altered fails the test as surely as a missing entry.
    QJsonObject expected = templateFacts.value(QStringLiteral("cells")).toObject();
    for (const Cell &c : kReportCells)
        expected.insert(QLatin1String(c.name), QString::fromUtf8(c.text));
    EXPECT_EQ(facts.value(QStringLiteral("cells")).toObject(), expected);
    EXPECT_EQ(facts.value(QStringLiteral("merged")), templateFacts.value(QStringLiteral("merged")));
    EXPECT_EQ(facts.value(QStringLiteral("page")), templateFacts.value(QStringLiteral("page")));

    const QJsonArray pictures = facts.value(QStringLiteral("pictures")).toArray();
    ASSERT_EQ(pictures.size(), 1);
    // 312 x 175 less the margins is wider than 1.38: the height is set.
    const QRectF place = FitPicture(QRectF(19.5, 527, 312, 175), QSize(1280, 720), 1.38);
    // The margins leave 310 x 173, a ratio of about 1.79. At a height of 173 the 16:9 picture is
    // 173 x 1280 / 720, about 307.6 wide, which still fits into 310.
    EXPECT_DOUBLE_EQ(place.height(), 173);
    const QJsonObject picture = pictures.first().toObject();
    ExpectPicture(picture, place, 2, 34);
    // Offsets count from the edges of the anchor cell, not of the sheet, so the one-point margin
    // appears here without the 19.5 points to the left of column C.
    EXPECT_EQ(picture.value(QStringLiteral("colOff")).toInt(), 12700); // one point in
    EXPECT_EQ(picture.value(QStringLiteral("rowOff")).toInt(), 12700);
    QFile written(jpeg);
    // The embedded picture must be as long as the file on disk; encoding it again would most
    // likely change the length.
    EXPECT_EQ(picture.value(QStringLiteral("bytes")).toInteger(), written.size());
}

TEST_F(ReportWorkbookTest, BoxesWiderAndNarrowerThanTheThresholdShareOneDrawing)
{
    // 138 x 100 has exactly the threshold's shape, so the picture fills the side that the rule
    // sets and the other side follows from 1.38 alone.
    const QString jpeg = WriteJpeg(dir, QStringLiteral("p.jpg"), QSize(138, 100));
    CReportWorkbook book;
    ASSERT_TRUE(book.OpenWorkbook(TemplatePath()));
    ASSERT_TRUE(book.InsertPicture(jpeg, 1.38));
    const QByteArray once = book.SaveData();

    // Opened again, the workbook's drawing takes the second picture.
    CReportWorkbook again;
    ASSERT_TRUE(again.OpenWorkbookData(once)) << again.ErrorString().toStdString();
    const QRectF narrow = again.RangeRect(QStringLiteral("C63"), QStringLiteral("Z80"));
    // The sum adds the heights of rows 55 to 62 to the end of the first box, 702, and gives a top
    // of 819. C to Z is 24 columns of 9.75, or 234, and rows 63 to 80 are 18 rows of 19, or 342.
    EXPECT_EQ(narrow, QRectF(19.5, 527 + 175 + 8 + 18 + 17 * 3 + 8 + 18 + 14, 234, 18 * 19));
    ASSERT_TRUE(again.InsertPicture(jpeg, QStringLiteral("C63"), QStringLiteral("Z80"), 1.38));

    const QJsonArray pictures =
        SaveAndCheck(again, QStringLiteral("two.xlsx")).value(QStringLiteral("pictures")).toArray();
    ASSERT_EQ(pictures.size(), 2);
    ExpectPicture(pictures[0].toObject(), QRectF(0, 0, 173 * 1.38, 173), 2, 34);
    // 234 x 342 less the margins is 232 x 340, a ratio of about 0.68 and below 1.38, so the width
    // is set and the height becomes about 168.1.
    ExpectPicture(pictures[1].toObject(), QRectF(0, 0, 232, 232 / 1.38), 2, 62);
    EXPECT_NE(pictures[0].toObject().value(QStringLiteral("id")),
              pictures[1].toObject().value(QStringLiteral("id")));
    // The same JPEG goes in twice, yet the second must get its own id and media entry instead of
    // taking over those of the picture already in the reopened workbook.
    EXPECT_NE(pictures[0].toObject().value(QStringLiteral("media")),
              pictures[1].toObject().value(QStringLiteral("media")));
}

TEST_F(ReportWorkbookTest, CellsOutsideTheTemplateAndAwkwardTexts)
{
    CReportWorkbook book;
    ASSERT_TRUE(book.OpenWorkbook(TemplatePath()));
    // `text` is what is written and `read` what must come back; they differ where characters are
    // dropped on the way.
    struct Case {
        int row, column;
        const char *name;
        QString text;
        QString read;
    };
    // The rows cover new cells at each edge of the filled area as well as cells the form already
    // has. XML 1.0 cannot hold the control characters 0x01 and 0x1F, so they vanish, while the
    // tab, the outer spaces and the markup characters must survive.
    const Case cases[] = {
        {199, 3, "D200", QStringLiteral("past the last row"), QStringLiteral("past the last row")},
        {1, 0, "A2", QStringLiteral("before the row's first cell"),
         QStringLiteral("before the row's first cell")},
        {4, 60, "BI5", QStringLiteral("after the row's last cell"),
         QStringLiteral("after the row's last cell")},
        {13, 7, "H14", QStringLiteral("  Rue <Saint> & \"Co\"\x01\x1f\tend  "),
         QStringLiteral("  Rue <Saint> & \"Co\"\tend  ")},
        {11, 7, "H12", QStringLiteral("서울특별시 강남구"), QStringLiteral("서울특별시 강남구")},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(book.SetCellText(c.row, c.column, c.text));
    // Written twice: the second text replaces the first.
    EXPECT_TRUE(book.SetCellText(11, 22, QStringLiteral("first")));
    EXPECT_TRUE(book.SetCellText(11, 22, QStringLiteral("second")));
    EXPECT_TRUE(book.SetCellText(1, 42, QString(40000, QLatin1Char('x'))));

    const QJsonObject cells =
        SaveAndCheck(book, QStringLiteral("cells.xlsx")).value(QStringLiteral("cells")).toObject();
    for (const Case &c : cases)
        EXPECT_EQ(cells.value(QLatin1String(c.name)).toString(), c.read) << c.name;
    EXPECT_EQ(cells.value(QStringLiteral("W12")).toString(), QStringLiteral("second"));
    // A spreadsheet cell holds at most 32767 characters, so the 40000 written above are cut to
    // that length.
    EXPECT_EQ(cells.value(QStringLiteral("AQ2")).toString().size(), 32767);
}

TEST_F(ReportWorkbookTest, FailuresSayWhatWentWrong)
{
    // One object goes through all the failures in turn, which also shows that a failed open leaves
    // it closed and still able to open the template later.
    CReportWorkbook book;
    EXPECT_FALSE(book.SetCellText(1, 1, QStringLiteral("x")));
    EXPECT_FALSE(book.IsOpen());

    EXPECT_FALSE(book.OpenWorkbook(dir.filePath(QStringLiteral("missing.src"))));
    EXPECT_TRUE(book.ErrorString().contains(QStringLiteral("missing.src")));

    EXPECT_FALSE(book.OpenWorkbookData(QByteArray("this is no zip archive")));
    EXPECT_TRUE(book.ErrorString().startsWith(QStringLiteral("not a zip archive")))
        << book.ErrorString().toStdString();

    // A readable zip package that has no workbook part must be told apart from bytes that are no
    // archive at all.
    COpcPackage other;
    other.SetPart(QStringLiteral("[Content_Types].xml"), "<Types/>");
    other.SetPart(QStringLiteral("readme.txt"), "hello");
    EXPECT_FALSE(book.OpenWorkbookData(other.Write()));
    EXPECT_EQ(book.ErrorString(), QStringLiteral("no workbook in the package"));
    EXPECT_FALSE(book.IsOpen());

    ASSERT_TRUE(book.OpenWorkbook(TemplatePath()));
    QImage png(64, 48, QImage::Format_RGB32);
    png.fill(Qt::red);
    const QString pngPath = dir.filePath(QStringLiteral("shot.jpg")); // PNG bytes whatever the name
    ASSERT_TRUE(png.save(pngPath, "PNG"));
    // The type is judged by the content: the .jpg name does not help a PNG.
    EXPECT_FALSE(book.InsertPicture(pngPath, 1.38));
    EXPECT_TRUE(book.ErrorString().endsWith(QStringLiteral("not a JPEG picture")));
    EXPECT_FALSE(book.InsertPicture(dir.filePath(QStringLiteral("none.jpg")), 1.38));
    const QString jpeg = WriteJpeg(dir, QStringLiteral("ok.jpg"), QSize(64, 48));
    // The picture is good here, so the failure comes from the cell name that cannot be parsed.
    EXPECT_FALSE(book.InsertPicture(jpeg, QStringLiteral("C35"), QStringLiteral("nonsense"), 1.38));

    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/report.xlsx"));
    // Save does not create missing folders, and its message begins with the path so that the user
    // can see which file failed.
    EXPECT_FALSE(book.Save(nowhere));
    EXPECT_TRUE(book.ErrorString().startsWith(nowhere));
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST_F(ReportWorkbookTest, SavingReplacesAnOlderReportWhole)
{
    const QString path = dir.filePath(QStringLiteral("crash.xlsx"));
    {
        // The inner block closes the file, and so flushes the old bytes, before Save replaces it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200000, 'z'));
    }
    CReportWorkbook book;
    ASSERT_TRUE(book.OpenWorkbook(TemplatePath()));
    ASSERT_TRUE(book.SetCellText(13, 7, QStringLiteral("new")));
    ASSERT_TRUE(book.Save(path, platform::CSafeOutputFile::Existing::Replace));
    // If bytes of the old file spoiled the new one, the reader would return an error without
    // cells, and H14 would come back empty instead of "new".
    EXPECT_EQ(
        CheckWorkbook(path).value(QStringLiteral("cells")).toObject().value(QStringLiteral("H14")).toString(),
        QStringLiteral("new"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("crash.xlsx")});
}
