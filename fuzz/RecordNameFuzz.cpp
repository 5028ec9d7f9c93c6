// The recording-name pattern against any name: the fields a skin gives (any
// start and length, including ones past the name or negative), its markers
// and a path, as the folder scan and the lists split it. The first ten bytes
// are the five fields (start, length as signed bytes); the rest, as UTF-8,
// is split at '\n' into the event, park and rear markers and the path.
// Besides the sanitizers, a result that breaks an invariant aborts.
#include "recordings/CRecordName.h"
#include "recordings/RecordingRows.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

namespace
{

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

CRecordName::Field FieldAt(const std::uint8_t *data, int at)
{
    return {int(std::int8_t(data[at])), int(std::int8_t(data[at + 1]))};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 10)
        return 0;
    CRecordName pattern;
    pattern.SetYearField(FieldAt(data, 0));
    pattern.SetMonthField(FieldAt(data, 2));
    pattern.SetDayField(FieldAt(data, 4));
    pattern.SetTimeField(FieldAt(data, 6));
    pattern.SetChannelField(FieldAt(data, 8));
    const QStringList parts =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 10), qsizetype(size - 10)).split(u'\n');
    pattern.SetEventMarker(parts.value(0));
    pattern.SetParkMarker(parts.value(1));
    pattern.SetRearMarker(parts.value(2));
    const QString path = parts.value(3);

    pattern.SetPath(path);
    const QString name = pattern.GetFileName();
    Check(pattern.GetFullPath() == path && path.endsWith(name));
    Check(pattern.GetMonth().size() <= name.size() && pattern.GetDay().size() <= name.size());
    const QString year = pattern.GetYear();
    Check(year.isEmpty() || year.size() <= name.size() + 2);
    (void)pattern.GetTime();
    (void)pattern.GetKind();
    const bool rear = pattern.IsRear();
    Check(rear == pattern.IsRearName(name));
    const QString rearPath = pattern.GetRearPath();
    if (!rearPath.isEmpty()) {
        // The rear file lies beside the front one, its name as long.
        Check(rearPath.startsWith(pattern.GetFolder()));
        Check(rearPath.size() == pattern.GetFolder().size() + name.size());
    }

    CRecordName rows = pattern;
    const RecordingRow row = RowTexts(path, rows);
    Check(row.fileName.size() == name.size()); // upper case keeps every position
    return 0;
}
