/*
 * Turns a recording's file name and media times into the clock and the names the export uses, by
 * text work alone. Clip and package names are built on completeBaseName, so only the last
 * extension is split off.
 */
#include "export/ExportNames.h"

#include <QFileInfo>
#include <QLocale>

namespace exporting
{

QDateTime RecorderClockOf(const QString &fileName)
{
    const QString stamp = fileName.left(15);
    // The length is checked first because at(8) needs a name that long.
    if (stamp.size() < 15 || stamp.at(8) != QLatin1Char('_'))
        return {};
    for (int i = 0; i < 15; ++i)
        if (i != 8 && !stamp.at(i).isDigit())
            return {};
    // Fifteen well-placed characters may still be no date: month 13 passes the digit test and
    // yields an invalid clock here.
    QDateTime clock = QLocale::c().toDateTime(stamp, QStringLiteral("yyyyMMdd_HHmmss"));
    clock.setTimeSpec(Qt::LocalTime);
    return clock;
}

QString SecondsText(std::int64_t ms)
{
    return QString::number(double(ms) / 1000.0, 'f', 1);
}

QString ClipFileName(const QString &originalName, std::int64_t startMs, std::int64_t toMs)
{
    const QFileInfo info(originalName);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString from = SecondsText(startMs), to = SecondsText(toMs);
    // A clip shorter than the tenths show is named to the millisecond.
    if (from == to) {
        // From 12010 to 12040 ms both ends read 12.0, so the name gets 12.010-12.040 instead.
        from = QString::number(double(startMs) / 1000.0, 'f', 3);
        to = QString::number(double(toMs) / 1000.0, 'f', 3);
    }
    return info.completeBaseName() + QLatin1Char('_') + from + QLatin1Char('-') + to + QLatin1Char('s') +
           suffix;
}

QString PackageFolderName(const QString &originalName, std::int64_t momentMs)
{
    return QFileInfo(originalName).completeBaseName() + QStringLiteral("_at_") + SecondsText(momentMs) +
           QLatin1Char('s');
}

} // namespace exporting
