/*
 * Turns named skin texts into the field positions and markers of a CRecordName, and builds one
 * fixed pattern that needs no skin. ReadNamePattern collects its values in locals through the
 * small readers and stops at the first fault. The setters run only after the last check, which is
 * what keeps the caller's pattern intact on failure.
 */
#include "recordings/NamePatternTexts.h"

#include <climits>

namespace
{

bool ReadPosition(const SkinTextLookup &text, const QString &name, int &value, QString *error)
{
    const std::optional<QString> found = text(name);
    if (!found) {
        if (error)
            *error = QStringLiteral("missing skin text \"%1\"").arg(name);
        return false;
    }
    bool ok = false;
    // A failed parse stores 0 in `value`, so only the return value tells a real 0 from bad text.
    value = found->trimmed().toInt(&ok, 10);
    if (!ok && error)
        *error = QStringLiteral("skin text \"%1\" is not a whole number: \"%2\"").arg(name, *found);
    return ok;
}

bool ReadField(const SkinTextLookup &text, const QString &prefix, CRecordName::Field &field, QString *error)
{
    int first = 0;
    int last = 0;
    if (!ReadPosition(text, prefix + QStringLiteral("_start"), first, error) ||
        !ReadPosition(text, prefix + QStringLiteral("_end"), last, error))
        return false;
    // Both positions are inclusive: start 4 and end 5 give length 2. The sum is done in 64 bits
    // because start 0 with end INT_MAX would overflow an int; the clamp brings that back to
    // INT_MAX, and an end more than one below the start becomes -1.
    const qint64 length = qint64(last) - first + 1;
    field.start = first;
    field.length = static_cast<int>(qBound(qint64(-1), length, qint64(INT_MAX)));
    return true;
}

bool ReadMarker(const SkinTextLookup &text, const QString &name, QString &marker, QString *error)
{
    const std::optional<QString> found = text(name);
    if (!found) {
        if (error)
            *error = QStringLiteral("missing skin text \"%1\"").arg(name);
        return false;
    }
    marker = *found;
    return true;
}

} // namespace

bool ReadNamePattern(const SkinTextLookup &text, CRecordName &pattern, QString *error)
{
    CRecordName::Field year, month, day, channel;
    QString event, park;
    if (!ReadField(text, QStringLiteral("year"), year, error) ||
        !ReadField(text, QStringLiteral("month"), month, error) ||
        !ReadField(text, QStringLiteral("day"), day, error) ||
        !ReadMarker(text, QStringLiteral("event_check"), event, error) ||
        !ReadMarker(text, QStringLiteral("park_check"), park, error))
        return false;
    const bool hasRearStart = text(QStringLiteral("rear_start")).has_value();
    const bool hasRearEnd = text(QStringLiteral("rear_end")).has_value();
    if (hasRearStart != hasRearEnd) {
        if (error)
            *error = QStringLiteral("skin texts \"rear_start\" and \"rear_end\" come together");
        return false;
    }
    if (hasRearStart && !ReadField(text, QStringLiteral("rear"), channel, error))
        return false;
    // Unlike the event and park markers, a missing rear marker is no error; it becomes an empty
    // one.
    const QString rear = text(QStringLiteral("rear_check")).value_or(QString());
    // The time of day: optional too, both texts or neither.
    CRecordName::Field time;
    if (text(QStringLiteral("time_start")).has_value() != text(QStringLiteral("time_end")).has_value()) {
        if (error)
            *error = QStringLiteral("skin texts \"time_start\" and \"time_end\" come together");
        return false;
    }
    if (text(QStringLiteral("time_start")).has_value() &&
        !ReadField(text, QStringLiteral("time"), time, error))
        return false;

    // Optional fields that were absent are set too, as default-constructed ones, so an earlier
    // time or channel field does not survive.
    pattern.SetYearField(year);
    pattern.SetMonthField(month);
    pattern.SetDayField(day);
    pattern.SetTimeField(time);
    pattern.SetChannelField(channel);
    pattern.SetEventMarker(event);
    pattern.SetParkMarker(park);
    pattern.SetRearMarker(rear);
    return true;
}

CRecordName RecorderNamePattern()
{
    CRecordName p;
    // Each pair is start and length, not start and end as in the skin texts: {4, 2} covers indexes
    // 4 and 5.
    p.SetYearField({0, 4});
    p.SetMonthField({4, 2});
    p.SetDayField({6, 2});
    p.SetTimeField({9, 6});
    p.SetChannelField({17, 1});
    p.SetEventMarker(QStringLiteral("_EF.MP4"));
    p.SetParkMarker(QStringLiteral("_PF.MP4"));
    p.SetRearMarker(QStringLiteral("R"));
    return p;
}
