// The figures of a trip from its fixes: synthetic drives whose answers are
// known, and a real dashcam log checked against GPSBabel's reading of it.
#include "drivingdata/CTripMeter.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using drivingdata::CTripMeter;
using drivingdata::GreatCircleMetres;
using drivingdata::TripFigures;
using drivingdata::TripFix;

namespace
{

// Metres of one degree along a meridian.
constexpr double kDegreeM = CTripMeter::kEarthRadiusM * std::numbers::pi / 180;

TripFigures Measure(const std::vector<TripFix> &fixes)
{
    CTripMeter meter;
    for (const TripFix &f : fixes)
        meter.Add(f);
    return meter.Figures();
}

// Northward at `metresPerSecond` from (10, 20), one fix a second.
std::vector<TripFix> Northward(int seconds, double metresPerSecond)
{
    std::vector<TripFix> fixes;
    for (int s = 0; s <= seconds; ++s)
        fixes.push_back({10 + s * metresPerSecond / kDegreeM, 20, s * 1000LL, metresPerSecond * 3.6});
    return fixes;
}

} // namespace

TEST(GreatCircle, KnownDistances)
{
    EXPECT_NEAR(GreatCircleMetres(0, 0, 0, 90), CTripMeter::kEarthRadiusM * std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR(GreatCircleMetres(10, 20, 11, 20), kDegreeM, 1e-6);
    // Antipodes, where rounding could push the haversine past 1.
    EXPECT_NEAR(GreatCircleMetres(0, 0, 0, 180), CTripMeter::kEarthRadiusM * std::numbers::pi, 1e-6);
    EXPECT_EQ(GreatCircleMetres(46.8, 29.4, 46.8, 29.4), 0);
}

TEST(TripMeter, SteadyDriveGivesItsDistanceAndSpeeds)
{
    const TripFigures f = Measure(Northward(100, 20)); // 72 km/h for 100 s
    EXPECT_NEAR(f.distanceM, 2000, 1e-3);
    EXPECT_EQ(f.movingMs, 100000);
    EXPECT_NEAR(f.avgSpeedKmh, 72, 1e-6);
    EXPECT_NEAR(f.maxSpeedKmh, 72, 1e-9);
    EXPECT_EQ(f.fixes, 101);
    EXPECT_EQ(f.droppedFixes, 0);
}

TEST(TripMeter, StandingStillIsNoMovingTime)
{
    std::vector<TripFix> fixes = Northward(30, 10);
    // A minute at the lights, the receiver's jitter within a metre.
    const TripFix stop = fixes.back();
    for (int s = 1; s <= 60; ++s)
        fixes.push_back(
            {stop.latitude + (s % 2) * 0.5 / kDegreeM, stop.longitude, stop.timeMs + s * 1000, 0});
    const TripFigures f = Measure(fixes);
    EXPECT_EQ(f.movingMs, 30000);
    EXPECT_NEAR(f.avgSpeedKmh, 36 * (300 + 30) / 300.0, 1e-6); // the jitter's 30 m count, not its time
    EXPECT_EQ(Measure({stop}).avgSpeedKmh, 0);
    EXPECT_EQ(Measure({}).distanceM, 0);
}

TEST(TripMeter, JumpsNoCarMakesAreLeftOutAndCounted)
{
    struct Case {
        const char *what;
        std::vector<int> strays; // seconds whose fix lies 50 km east
        int dropped;
    };
    const Case cases[] = {
        {"one stray fix", {40}, 1},
        {"two in a row that do not agree", {40, 41}, 2},
        {"a stray first fix", {0}, 1},
        {"a stray last fix", {100}, 1},
    };
    for (const Case &c : cases) {
        std::vector<TripFix> fixes = Northward(100, 20);
        for (int s : c.strays) {
            fixes[s].longitude += (50000 + s * 1000) / (kDegreeM * std::cos(10 * std::numbers::pi / 180));
            fixes[s].speedKmh = 900;
        }
        const TripFigures f = Measure(fixes);
        EXPECT_EQ(f.droppedFixes, c.dropped) << c.what;
        // What is left is the drive without the strays' seconds: still a
        // straight road at 20 m/s.
        const bool atEnd = c.strays.back() == 100, atStart = c.strays.front() == 0;
        EXPECT_NEAR(f.distanceM, 2000 - (atEnd || atStart ? 20 : 0), 1e-3) << c.what;
        EXPECT_NEAR(f.maxSpeedKmh, 72, 1e-9) << c.what;
    }
}

TEST(TripMeter, FixesOfOneInstantAreNoJump)
{
    // The receiver repeats a second with the same place, or a metre on.
    std::vector<TripFix> fixes = Northward(10, 20);
    fixes.insert(fixes.begin() + 5, TripFix{fixes[4].latitude + 1 / kDegreeM, 20, fixes[4].timeMs, 72});
    const TripFigures f = Measure(fixes);
    EXPECT_EQ(f.droppedFixes, 0);
    EXPECT_NEAR(f.distanceM, 200, 1e-3);
}

// The real log: each session of the recorder against GPSBabel's track.
namespace
{

struct Track {
    double distanceKm = 0, maxKmh = 0, avgKmh = 0;
    std::int64_t startS = 0, endS = 0;
};

std::vector<Track> GpsBabelTracks()
{
    QFile file(testsupport::DataPath(QStringLiteral("dashcam/70mai-A810/GPSData000001-A810-Doriel.kml")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QString kml = QString::fromUtf8(file.readAll());
    static const QRegularExpression track(
        QStringLiteral(
            "Distance</b> ([0-9.]+) km.*?Max Speed</b> ([0-9.]+) km/hour.*?Avg Speed</b> ([0-9.]+) "
            "km/hour.*?Start Time</b> ([0-9TZ:-]+).*?End Time</b> ([0-9TZ:-]+)"),
        QRegularExpression::DotMatchesEverythingOption);
    std::vector<Track> tracks;
    for (auto it = track.globalMatch(kml); it.hasNext();) {
        const auto m = it.next();
        tracks.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                          QDateTime::fromString(m.captured(4), Qt::ISODate).toSecsSinceEpoch(),
                          QDateTime::fromString(m.captured(5), Qt::ISODate).toSecsSinceEpoch()});
    }
    return tracks;
}

// The log's sessions as the fixes a trip measures: time (UTC s), "A",
// latitude, longitude, altitude (cm), speed (cm/s), ...
std::vector<std::vector<TripFix>> LogSessions()
{
    QFile file(testsupport::DataPath(QStringLiteral("dashcam/70mai-A810/GPSData000001-A810-Doriel.txt")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::vector<std::vector<TripFix>> sessions;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith("$V02")) {
            sessions.emplace_back();
            continue;
        }
        const QList<QByteArray> f = line.split(',');
        if (f.size() < 6 || f[1] != "A" || sessions.empty())
            continue;
        sessions.back().push_back({f[2].trimmed().toDouble(), f[3].trimmed().toDouble(),
                                   f[0].toLongLong() * 1000, f[5].toDouble() * 0.036});
    }
    return sessions;
}

} // namespace

TEST(TripMeter, RealDashcamLogAgreesWithGpsBabel)
{
    const std::vector<Track> tracks = GpsBabelTracks();
    std::vector<std::vector<TripFix>> sessions = LogSessions();
    ASSERT_EQ(tracks.size(), 4u);
    ASSERT_EQ(sessions.size(), 4u);
    for (size_t i = 0; i < tracks.size(); ++i) {
        const TripFigures f = Measure(sessions[i]);
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(sessions[i].front().timeMs / 1000, tracks[i].startS);
        EXPECT_EQ(sessions[i].back().timeMs / 1000, tracks[i].endS);
        EXPECT_NEAR(f.distanceM / 1000, tracks[i].distanceKm, tracks[i].distanceKm * 0.02);
        EXPECT_NEAR(f.maxSpeedKmh, tracks[i].maxKmh, 1.0);
        // GPSBabel's average runs over the whole track, stops included.
        const double wholeS = double(tracks[i].endS - tracks[i].startS);
        EXPECT_NEAR(f.distanceM / wholeS * 3.6, tracks[i].avgKmh, 1.0);
        EXPECT_GT(f.avgSpeedKmh, tracks[i].avgKmh);
        std::printf(
            "track %zu: %.3f km (GPSBabel %.1f), max %.2f km/h (%.1f), avg %.2f km/h (%.1f), moving %lld s, "
            "dropped %d of %d\n",
            i + 1, f.distanceM / 1000, tracks[i].distanceKm, f.maxSpeedKmh, tracks[i].maxKmh, f.avgSpeedKmh,
            tracks[i].avgKmh, (long long)(f.movingMs / 1000), f.droppedFixes, f.fixes);
    }
}
