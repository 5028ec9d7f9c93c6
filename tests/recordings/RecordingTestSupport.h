#pragma once

#include "recordings/CRecordName.h"

#include <QString>

#include <ostream>

// Readable failure output for texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Names of the form YYYYMMDD_HHMMSS_C.MP4 (C: "F" front, "R" rear), events
// and parking told by folder names: a pattern unlike the shipped one, so the
// tests show the mechanism reads whatever the skin describes.
inline CRecordName CardPattern()
{
    CRecordName p;
    p.SetYearField({0, 4});
    p.SetMonthField({4, 2});
    p.SetDayField({6, 2});
    p.SetChannelField({16, 1});
    p.SetEventMarker(QStringLiteral("EVENT"));
    p.SetParkMarker(QStringLiteral("PARK"));
    p.SetRearMarker(QStringLiteral("R"));
    return p;
}
