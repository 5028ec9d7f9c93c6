#include "reports/CellName.h"

namespace reports
{
namespace
{
// The largest sheet the format allows: column XFD, row 1048576.
constexpr int kMaxColumns = 16384;
constexpr int kMaxRows = 1048576;
} // namespace

QString ColumnLetters(int column)
{
    QString letters;
    // Bijective base 26: every digit runs from A to Z, there is no zero.
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

QString CellName(int row, int column)
{
    return ColumnLetters(column) + QString::number(row + 1);
}

bool ParseCellName(QStringView name, int &row, int &column)
{
    qsizetype i = 0;
    int col = 0;
    for (; i < name.size() && name[i].isLetter() && name[i].unicode() < 128; ++i) {
        col = col * 26 + (name[i].toUpper().unicode() - u'A' + 1);
        if (col > kMaxColumns)
            return false;
    }
    if (i == 0 || i == name.size())
        return false;
    int r = 0;
    for (; i < name.size(); ++i) {
        if (name[i] < u'0' || name[i] > u'9')
            return false;
        r = r * 10 + (name[i].unicode() - u'0');
        if (r > kMaxRows)
            return false;
    }
    if (r == 0)
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

} // namespace reports
