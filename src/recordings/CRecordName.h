#pragma once

#include <QString>

// Recording kinds, told apart by markers anywhere in a recording's path.
enum class RecordingKind {
    Normal,  // neither marker found
    Event,   // the path holds the event marker
    Parking, // the path holds the park marker (wins over the event marker)
};

// The letter the lists show for a kind: "N", "E" or "P".
QString TypeLetter(RecordingKind kind);

// The recording-name pattern (where the date and channel fields lie in a file
// name, and which texts mark event, parking and rear-camera recordings)
// together with the one path currently split against it.
//
// Positions count UTF-16 code units of the file name (name and extension,
// without folder), from 0. A field length of -1 (or any length below 1) means
// the names carry no such field. Field extraction clips to the name and never fails: a field starting
// past the end is empty, one running past the end is cut there.
//
// Copying copies pattern and current path alike.
class CRecordName
{
public:
    // A field of the name: first code unit and count; length -1 = none.
    struct Field {
        int start = 0;
        int length = -1;
        bool operator==(const Field &) const = default;
    };

    void SetYearField(Field field) { m_year = field; }
    void SetMonthField(Field field) { m_month = field; }
    void SetDayField(Field field) { m_day = field; }
    // The time of day, HHMMSS (or HHMM); optional.
    void SetTimeField(Field field) { m_time = field; }
    // The channel field tells a front-camera file from a rear-camera one.
    void SetChannelField(Field field) { m_channel = field; }
    void SetEventMarker(const QString &marker) { m_eventMarker = marker; }
    void SetParkMarker(const QString &marker) { m_parkMarker = marker; }
    // What the channel field holds in a rear-camera file name.
    void SetRearMarker(const QString &marker) { m_rearMarker = marker; }

    Field YearField() const { return m_year; }
    Field MonthField() const { return m_month; }
    Field DayField() const { return m_day; }
    Field TimeField() const { return m_time; }
    Field ChannelField() const { return m_channel; }
    QString EventMarker() const { return m_eventMarker; }
    QString ParkMarker() const { return m_parkMarker; }
    QString RearMarker() const { return m_rearMarker; }

    // Splits a native path: folder (ending in '/', empty when the path has
    // none) and file name. The pattern is untouched.
    void SetPath(const QString &fullPath);

    QString GetFolder() const { return m_folder; }
    QString GetFileName() const { return m_fileName; }
    QString GetFullPath() const { return m_fullPath; }

    // The year field. A field of length 4 is returned as it stands; any other
    // gets "20" in front when its leading digits read 50 or less (none read
    // as 0), "19" otherwise.
    QString GetYear() const;
    // The month and day fields as they stand.
    QString GetMonth() const;
    QString GetDay() const;
    // The time field as "HH:MM:SS" (or "HH:MM" from four digits); empty when
    // the names carry no time field or it holds anything but 4 or 6 digits.
    QString GetTime() const;

    // Whether the channel field equals the rear marker without regard to case.
    // False when the names carry no channel field.
    bool IsRear() const { return IsRearName(m_fileName); }
    // IsRear for a file name other than the current one; the current path
    // stays.
    bool IsRearName(QStringView fileName) const;

    // Folder + the file name with its channel field overwritten by the rear
    // marker; empty when the names carry no channel field, the field does not
    // lie wholly inside the name, or the rear marker is shorter than the
    // field. Nothing is checked on disk.
    QString GetRearPath() const;

    // Park marker first, then event marker, each a case-sensitive substring
    // anywhere in the full path. An empty marker matches nothing.
    RecordingKind GetKind() const;

private:
    QString FieldText(Field field) const { return FieldOf(m_fileName, field).toString(); }
    static QStringView FieldOf(QStringView name, Field field);

    Field m_year;
    Field m_month;
    Field m_day;
    Field m_time;
    Field m_channel;
    QString m_eventMarker;
    QString m_parkMarker;
    QString m_rearMarker;
    QString m_folder;
    QString m_fileName;
    QString m_fullPath;
};
