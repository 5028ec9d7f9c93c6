#pragma once

#include <QString>
#include <QStringView>

namespace reports
{

// Column letters of a 0-based column index, as spreadsheets write them:
// 0 "A", 25 "Z", 26 "AA", 701 "ZZ", 702 "AAA". Empty for a negative index.
QString ColumnLetters(int column);

// The name of the cell at 0-based row and column: column letters followed by
// the 1-based row number, e.g. (1, 42) "AQ2".
QString CellName(int row, int column);

// Reads a cell name such as "C35" (letters in either case, then a row from 1
// on) into 0-based row and column. False for anything else.
bool ParseCellName(QStringView name, int &row, int &column);

} // namespace reports
