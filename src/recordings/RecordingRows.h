#pragma once

#include "recordings/CRecordName.h"

#include <QString>

// The texts of one list row for a catalogue path.
struct RecordingRow {
    QString typeLetter; // "N", "E" or "P"
    QString date;       // the user's short date form; empty when the name holds no valid date
    QString time;       // the time of day in the user's form; empty when the name holds none
    QString fileName;   // upper case
};

// Upper-cases the path (one code unit for one, so field positions hold),
// splits it with `pattern` and builds the row texts. `pattern` keeps that
// path as its current one.
RecordingRow RowTexts(const QString &path, CRecordName &pattern);

// Upper case of `text` with the same length: each code unit is mapped on its
// own, so a character whose upper case would take more units stays.
QString UpperSameLength(const QString &text);

// Kinds of FormatLocalDate.
enum class LocalDateKind {
    Date = 0, // "YYYY-MM-DD" to the user's short date form
    Time = 1, // "HH:MM:SS" (or "HH:MM") to the user's time form
};

// Formats a year-month-day (or hour:minute:second) text in the system
// locale's form. The parse is strict: digits only, the separators exactly as
// shown, a valid calendar date (or time of day). Empty when it does not parse.
QString FormatLocalDate(const QString &text, LocalDateKind kind);
