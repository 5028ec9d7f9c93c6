/*
 * Formats two instants and an address as text and puts each piece in its fixed cell of a workbook
 * the caller has already opened. The positions match the layout of the template, so moving a field
 * there means changing the table below as well.
 */
#include "reports/ReportCells.h"

#include "reports/CReportWorkbook.h"
#include "reports/LocalTimeText.h"

namespace reports
{

namespace
{

// The cells of the report (0-based row, column).
struct CellSpot {
    int row, column;
};
// Both numbers are one less than the sheet shows: AQ is 26 + 17 = 43, hence 42.
constexpr CellSpot kReportYear{1, 42};  // AQ2
constexpr CellSpot kReportMonth{1, 46}; // AU2
constexpr CellSpot kReportDay{1, 49};   // AX2
constexpr CellSpot kFixDate{11, 7};     // H12
constexpr CellSpot kFixTime{11, 22};    // W12
constexpr CellSpot kAddress{13, 7};     // H14

} // namespace

void FillReportCells(CReportWorkbook &book, std::int64_t now, std::int64_t fixTime, const QString &address)
{
    // All three parts come from the same now, so midnight passing between the calls cannot mix two
    // days.
    book.SetCellText(kReportYear.row, kReportYear.column, LocalTimeText(now, "%Y"));
    book.SetCellText(kReportMonth.row, kReportMonth.column, LocalTimeText(now, "%m"));
    book.SetCellText(kReportDay.row, kReportDay.column, LocalTimeText(now, "%d"));
    book.SetCellText(kFixDate.row, kFixDate.column, LocalTimeText(fixTime, "%Y-%m-%d"));
    book.SetCellText(kFixTime.row, kFixTime.column, LocalTimeText(fixTime, "%H:%M:%S"));
    if (!address.isEmpty())
        book.SetCellText(kAddress.row, kAddress.column, address);
}

} // namespace reports
