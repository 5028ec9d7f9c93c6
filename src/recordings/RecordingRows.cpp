/*
 * Builds the texts of a list row from a path and a name pattern. RowTexts lets the pattern split
 * the upper-cased path, joins the date parts with dashes and hands date and time to
 * FormatLocalDate, which parses them again and formats them by the system locale. A name with
 * stray characters or an impossible date thus ends as an empty text, not as an error.
 */
#include "recordings/RecordingRows.h"

#include <QDate>
#include <QLocale>
#include <QTime>

QString UpperSameLength(const QString &text)
{
    QString upper = text;
    for (QChar &c : upper)
        c = c.toUpper();
    return upper;
}

RecordingRow RowTexts(const QString &path, CRecordName &pattern)
{
    // GetKind compares with regard to case and sees this upper-cased path, so a marker matches
    // only if it has no lower-case letters.
    pattern.SetPath(UpperSameLength(path));
    RecordingRow row;
    // Year field "24" with month "03" and day "07" arrives here as "2024-03-07".
    row.date = FormatLocalDate(pattern.GetYear() + QLatin1Char('-') + pattern.GetMonth() + QLatin1Char('-') +
                                   pattern.GetDay(),
                               LocalDateKind::Date);
    if (const QString time = pattern.GetTime(); !time.isEmpty())
        row.time = FormatLocalDate(time, LocalDateKind::Time);
    row.typeLetter = TypeLetter(pattern.GetKind());
    row.fileName = pattern.GetFileName();
    return row;
}

namespace
{

// Reads `parts` groups of ASCII digits separated by `separator`; each group
// has minDigits to maxDigits[i] digits. False on anything else.
bool ParseNumbers(QStringView text, QChar separator, const int (&maxDigits)[3], int parts, int minDigits,
                  int (&values)[3])
{
    qsizetype pos = 0;
    for (int i = 0; i < parts; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != separator)
                return false;
            ++pos;
        }
        int value = 0;
        int digits = 0;
        while (pos < text.size() && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9')) {
            // Stopping at the group's maximum also keeps value small enough for an int.
            if (++digits > maxDigits[i])
                return false;
            value = value * 10 + (text[pos].unicode() - '0');
            ++pos;
        }
        if (digits < minDigits)
            return false;
        values[i] = value;
    }
    // Text left over after the last group makes the parse fail.
    return pos == text.size();
}

// The locale's long time form without its time-zone field: a bare time of
// day has no zone.
QString TimeFormatWithoutZone(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    // Quoted stretches of a Qt time format are literal text, so a t inside them stays. "HH:mm:ss
    // t" becomes "HH:mm:ss" once the trailing space is trimmed.
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.trimmed();
}

} // namespace

QString FormatLocalDate(const QString &text, LocalDateKind kind)
{
    const QLocale locale = QLocale::system();
    int values[3] = {0, 0, 0};
    if (kind == LocalDateKind::Date) {
        if (!ParseNumbers(text, QLatin1Char('-'), {4, 2, 2}, 3, 1, values))
            return {};
        const QDate date(values[0], values[1], values[2]);
        // ParseNumbers accepts one to four year digits; a first dash at index 4 demands exactly
        // four. "2024-3-7" passes, "24-03-07" does not.
        if (!date.isValid() || text.indexOf(QLatin1Char('-')) != 4)
            return {};
        return locale.toString(date, QLocale::ShortFormat);
    }
    // With any other count two groups are read and the seconds stay 0: "14:05" is taken as
    // 14:05:00.
    const bool withSeconds = text.count(QLatin1Char(':')) == 2;
    if (!ParseNumbers(text, QLatin1Char(':'), {2, 2, 2}, withSeconds ? 3 : 2, 1, values))
        return {};
    const QTime time(values[0], values[1], values[2]);
    if (!time.isValid())
        return {};
    return locale.toString(time, TimeFormatWithoutZone(locale));
}
