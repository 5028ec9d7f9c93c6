#pragma once

#include <QString>

#include <cstdint>

namespace reports
{

class CReportWorkbook;

// Fills the report's cells: the report's own date (now, local time) in AQ2,
// AU2 and AX2, the fix's date and time (local time) in H12 and W12 and, when
// there is one, the street address in H14 (an empty address leaves the
// template's field as it is). Times are seconds since 1970-01-01 00:00 UTC.
void FillReportCells(CReportWorkbook &book, std::int64_t now, std::int64_t fixTime, const QString &address);

// The aspect threshold the report's picture is fitted with.
constexpr double kReportPictureThreshold = 1.38;

} // namespace reports
