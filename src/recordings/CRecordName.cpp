/*
 * Cuts the date, time and channel fields out of a file name by position and tells a recording's
 * kind from its path. SetPath stores the split path first; the getters then work out their answer
 * on each call, so a changed field or marker takes effect without a new split. They read fields
 * through FieldOf, which clips to the name, except GetRearPath, which overwrites the field in
 * place and so refuses one that does not fit.
 */
#include "recordings/CRecordName.h"

QString TypeLetter(RecordingKind kind)
{
    switch (kind) {
    case RecordingKind::Parking:
        return QStringLiteral("P");
    case RecordingKind::Event:
        return QStringLiteral("E");
    case RecordingKind::Normal:
        break;
    }
    return QStringLiteral("N");
}

void CRecordName::SetPath(const QString &fullPath)
{
    qsizetype slash = fullPath.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    slash = qMax(slash, fullPath.lastIndexOf(QLatin1Char('\\')));
#endif
    // Without a separator slash is -1, so the folder is empty and the whole path becomes the file
    // name.
    m_folder = fullPath.left(slash + 1);
    m_fileName = fullPath.mid(slash + 1);
    m_fullPath = fullPath;
}

QStringView CRecordName::FieldOf(QStringView name, Field field)
{
    if (field.length <= 0)
        return {};
    // A negative start reads from the name's first unit; the count stays.
    const qsizetype start = qMax(field.start, 0);
    if (start >= name.size())
        return {};
    // Start 8 with length 6 in a name of 10 units gives the last 2 units.
    return name.mid(start, qMin<qsizetype>(field.length, name.size() - start));
}

QString CRecordName::GetYear() const
{
    const QString field = FieldText(m_year);
    if (m_year.length == 4)
        return field;
    // Leading digits as a decimal number; none read as 0.
    int value = 0;
    for (QChar c : field) {
        // The limit is tested before the multiplication, so a long run of digits cannot overflow
        // value.
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || value > 100000)
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    // The prefix goes before the field's text, not the parsed number: "07" gives "2007", "98"
    // gives "1998", and an empty field gives just "20".
    return (value <= 50 ? QStringLiteral("20") : QStringLiteral("19")) + field;
}

QString CRecordName::GetMonth() const
{
    return FieldText(m_month);
}

QString CRecordName::GetDay() const
{
    return FieldText(m_day);
}

QString CRecordName::GetTime() const
{
    const QString digits = FieldText(m_time);
    if (digits.size() != 4 && digits.size() != 6)
        return {};
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return {};
    QString time = digits.left(2) + u':' + digits.mid(2, 2);
    if (digits.size() == 6)
        time += u':' + digits.mid(4, 2);
    return time;
}

bool CRecordName::IsRearName(QStringView fileName) const
{
    if (m_channel.length <= 0)
        return false;
    return FieldOf(fileName, m_channel).compare(m_rearMarker, Qt::CaseInsensitive) == 0;
}

QString CRecordName::GetRearPath() const
{
    const Field f = m_channel;
    if (f.length <= 0 || f.start < 0 || f.start >= m_fileName.size())
        return {};
    if (qsizetype(f.start) + f.length > m_fileName.size() || m_rearMarker.size() < f.length)
        return {};
    QString name = m_fileName;
    // A longer marker is cut to the field's length, so the name keeps its size and the fields
    // behind it their positions.
    name.replace(f.start, f.length, m_rearMarker.left(f.length));
    return m_folder + name;
}

RecordingKind CRecordName::GetKind() const
{
    // Any string contains the empty text, so without the isEmpty test an unset marker would turn
    // every recording into a parking one.
    if (!m_parkMarker.isEmpty() && m_fullPath.contains(m_parkMarker, Qt::CaseSensitive))
        return RecordingKind::Parking;
    if (!m_eventMarker.isEmpty() && m_fullPath.contains(m_eventMarker, Qt::CaseSensitive))
        return RecordingKind::Event;
    return RecordingKind::Normal;
}
