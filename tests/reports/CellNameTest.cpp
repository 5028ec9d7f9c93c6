/*
 * Checks that cell names and zero-based row and column numbers convert into each other both ways,
 * up to the last cell of a sheet, and that other text is refused.
 */
#include "reports/CellName.h"

#include <gtest/gtest.h>

using namespace reports;

TEST(CellName, ColumnLettersAndNames)
{
    struct Case {
        int row, column;
        const char *name;
    };
    // The report's six cells, the picture box's corners and the letter carries.
    const Case cases[] = {
        {1, 42, "AQ2"}, {1, 46, "AU2"},  {1, 49, "AX2"},   {11, 7, "H12"},     {11, 22, "W12"},
        {13, 7, "H14"}, {34, 2, "C35"},  {53, 33, "AH54"}, {0, 0, "A1"},       {0, 25, "Z1"},
        {0, 26, "AA1"}, {0, 701, "ZZ1"}, {0, 702, "AAA1"}, {0, 16383, "XFD1"}, {1048575, 0, "A1048576"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CellName(c.row, c.column), QLatin1String(c.name));
        // Starting from -1, which no valid cell has, shows that the parser really sets both. For
        // AH54, column 33 is 26 + 7 and row 53 is one less than 54.
        int row = -1, column = -1;
        ASSERT_TRUE(ParseCellName(QString::fromLatin1(c.name), row, column)) << c.name;
        EXPECT_EQ(row, c.row) << c.name;
        EXPECT_EQ(column, c.column) << c.name;
    }
    EXPECT_EQ(ColumnLetters(-1), QString());
}

TEST(CellName, ParseAcceptsLowerCaseAndRejectsOtherText)
{
    int row = 0, column = 0;
    EXPECT_TRUE(ParseCellName(u"ah54", row, column));
    EXPECT_EQ(row, 53);
    EXPECT_EQ(column, 33);
    // XFE1 and A1048577 lie just one past the last column and row.
    for (const char *bad : {"", "A", "12", "A0", "A-1", "A1B", "$A$1", "XFE1", "A1048577", "Ä1", "A 1"})
        EXPECT_FALSE(ParseCellName(QString::fromUtf8(bad), row, column)) << bad;
}
