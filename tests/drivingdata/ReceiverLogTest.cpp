// Real receiver logs through the parser, checked against what other decoders
// made of the same sentences: gpsd's regression output (.chk) and a GPSBabel
// track. The recorder writes its sentences with a leading "G", so each
// "$GPRMC" line is fed as "G$GPRMC...".
#include "drivingdata/CGps.h"
#include "drivingdata/CV900Parser.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>

using drivingdata::CGps;
using drivingdata::CV900Parser;
using drivingdata::ToDegrees;

namespace
{

QList<QByteArray> ReadLines(const QString &relative)
{
    QFile file(testsupport::DataPath(relative));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
    QList<QByteArray> lines;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(line);
    }
    return lines;
}

bool IsRmc(const QByteArray &line)
{
    return line.startsWith('$') && line.mid(3, 4) == "RMC,";
}

// Seconds since the epoch of an ISO-8601 UTC time, fraction dropped.
std::int64_t WholeSeconds(const QString &iso)
{
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    EXPECT_TRUE(t.isValid()) << iso.toStdString();
    return t.toSecsSinceEpoch();
}

// A coordinate kept as a 32-bit float in ddmm.mmmm form is good to one unit
// in its last place (in minutes); the reference rounds to 1e-9 degrees.
double Tolerance(float nmea)
{
    const float a = std::fabs(nmea);
    return (std::nextafter(a, INFINITY) - a) / 60.0 + 1e-8;
}

void ExpectPosition(const CGps &fix, double lat, double lon, double extra)
{
    EXPECT_NEAR(ToDegrees(fix.latitude * 0.01), lat, Tolerance(fix.latitude) + extra);
    EXPECT_NEAR(ToDegrees(fix.longitude * 0.01), lon, Tolerance(fix.longitude) + extra);
}

struct GpsdLog {
    const char *name;
    int expectations; // TPV reports that must be found and checked
};

} // namespace

TEST(ReceiverLog, GpsdLogsDecodeToTheFixesGpsdReports)
{
    const GpsdLog logs[] = {
        {"bu353s4", 25},    // SiRF IV, Hamilton NZ: south, east
        {"tn204", 4},       // west, 2002
        {"bt451", 11},      // moving at about 60 km/h, empty course fields, status V lines
        {"garmin48", 1},    // south, 2001
        {"april6_2019", 1}, // GPS week rollover: date 220899 is 1999-08-22
    };
    for (const GpsdLog &log : logs) {
        SCOPED_TRACE(log.name);
        const QList<QByteArray> chk = ReadLines(QStringLiteral("nmea/gpsd/%1.log.chk").arg(log.name));
        int checked = 0;
        for (qsizetype i = 0; i < chk.size(); ++i) {
            if (!IsRmc(chk[i]))
                continue;
            SCOPED_TRACE(chk[i].toStdString());
            CV900Parser parser;
            ASSERT_EQ(parser.ParseLine(static_cast<int>(i), "G" + chk[i]), 1);
            const CGps &fix = parser.CurrentFix();
            EXPECT_EQ(fix.valid, chk[i].split(',').value(2).startsWith('A') ? 1 : 0);
            if (!fix.valid)
                continue;
            // gpsd reports at the end of a cycle: the TPV for this sentence
            // follows it, before the next RMC, with the same time of day.
            for (qsizetype j = i + 1; j < chk.size() && !IsRmc(chk[j]); ++j) {
                const QJsonObject tpv = QJsonDocument::fromJson(chk[j]).object();
                if (tpv.value(QLatin1String("class")).toString() != QLatin1String("TPV") ||
                    !tpv.contains(QLatin1String("time")))
                    continue;
                const QString time = tpv.value(QLatin1String("time")).toString();
                const QString hms = QStringLiteral("%1:%2:%3")
                                        .arg(fix.hour, 2, 10, QLatin1Char('0'))
                                        .arg(fix.minute, 2, 10, QLatin1Char('0'))
                                        .arg(fix.second, 2, 10, QLatin1Char('0'));
                if (time.mid(11, 8) != hms)
                    continue;
                EXPECT_EQ(fix.time, WholeSeconds(time));
                ExpectPosition(fix, tpv.value(QLatin1String("lat")).toDouble(),
                               tpv.value(QLatin1String("lon")).toDouble(), 0);
                // gpsd: m/s to three places.
                EXPECT_NEAR(fix.speed / 3.6, tpv.value(QLatin1String("speed")).toDouble(), 0.0006);
                ++checked;
                break;
            }
        }
        EXPECT_EQ(checked, log.expectations);
    }
}

TEST(ReceiverLog, OnlyRmcSentencesOfAWholeLogBecomeFixes)
{
    for (const char *name : {"bu353s4", "bt451", "april6_2019"}) {
        SCOPED_TRACE(name);
        CV900Parser parser;
        parser.SetPulseSwitch(1);
        int fixes = 0;
        int sentences = 0;
        for (const QByteArray &line : ReadLines(QStringLiteral("nmea/gpsd/%1.log").arg(name))) {
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const int result = parser.ParseLine(0, "G" + line);
            EXPECT_EQ(parser.GSensorFlag() + parser.PulseFlag(), 0);
            EXPECT_EQ(result, line.startsWith("$GPRMC,") ? 1 : 0) << line.toStdString();
            fixes += result;
            sentences += line.startsWith("$GPRMC,");
        }
        EXPECT_GT(fixes, 0);
        EXPECT_EQ(fixes, sentences);
    }
}

TEST(ReceiverLog, TwoDigitYearsAcrossTheCenturyMatchGpsBabel)
{
    // The GPX holds the same points as the NMEA file, in order.
    QFile gpx(testsupport::DataPath(QStringLiteral("nmea/gpsbabel/nmeadate.gpx")));
    ASSERT_TRUE(gpx.open(QIODevice::ReadOnly));
    struct Point {
        double lat, lon;
        QString time;
    };
    QList<Point> points;
    QXmlStreamReader xml(&gpx);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("trkpt"))
            points.append({xml.attributes().value(QLatin1String("lat")).toDouble(),
                           xml.attributes().value(QLatin1String("lon")).toDouble(), QString()});
        else if (xml.name() == QLatin1String("time") && !points.isEmpty())
            points.last().time = xml.readElementText();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    qsizetype n = 0;
    for (const QByteArray &line : ReadLines(QStringLiteral("nmea/gpsbabel/nmeadate.nmea"))) {
        if (!line.startsWith("$GPRMC,"))
            continue;
        SCOPED_TRACE(line.toStdString());
        ASSERT_LT(n, points.size());
        CV900Parser parser;
        ASSERT_EQ(parser.ParseLine(0, "G" + line), 1);
        EXPECT_EQ(parser.CurrentFix().time, WholeSeconds(points[n].time));
        // Three decimals of minutes in the sentence.
        ExpectPosition(parser.CurrentFix(), points[n].lat, points[n].lon, 2e-5);
        ++n;
    }
    EXPECT_EQ(n, 6);
    EXPECT_EQ(n, points.size());
}
