// Recordings grouped into trips by the recorder's clock in their names and
// their durations.
#include "recordings/CTripCatalogue.h"
#include "recordings/NamePatternTexts.h"

#include "RecordingTestSupport.h"

#include <QHash>

#include <gtest/gtest.h>

namespace
{

// A card: each recording a name and a duration in seconds.
struct Card {
    QStringList paths;
    QHash<QString, std::int64_t> durations;

    // Returns the card itself, so a whole card is one expression. Seconds become whole
    // milliseconds: 20.5 is stored as 20500, and -1 as -1000, a negative length that stands for a
    // file without a duration.
    Card &Add(const char *name, double seconds)
    {
        const QString path = QStringLiteral("/card/RECORD/") + QLatin1String(name);
        paths << path;
        durations.insert(path, std::int64_t(seconds * 1000));
        return *this;
    }
    // The gap is in seconds. The lookup handed to Build reads the durations through this card and
    // gives -1 for a path the card does not hold. The catalogue is returned by value, since the
    // chained cards in the tests are temporaries that end with their statement.
    CTripCatalogue Trips(int gap = CTripCatalogue::kDefaultGapSeconds) const
    {
        CTripCatalogue c;
        c.Build(
            paths, RecorderNamePattern(), [this](const QString &p) { return durations.value(p, -1); }, gap);
        return c;
    }
};

QStringList Names(const QList<TripRecording> &recordings)
{
    QStringList names;
    for (const TripRecording &r : recordings)
        names << r.path.section(QLatin1Char('/'), -1);
    return names;
}

QStringList Names(const QStringList &paths)
{
    QStringList names;
    for (const QString &p : paths)
        names << p.section(QLatin1Char('/'), -1);
    return names;
}

} // namespace

TEST(TripCatalogue, GroupsByGapKindAndOrderOfClocks)
{
    struct Case {
        const char *what;
        Card card;
        int gap;
        std::vector<QStringList> trips; // the recordings of each trip, in order
    };
    // The pause runs from the end of one recording to the start of the next. In the second case
    // 10:00:00 plus 60 s ends at 10:01:00, 60 s before 10:02:00, which joins; that one ends at
    // 10:03:00, 61 s before 10:04:01, which splits. A gap of 200 bridges the 181 s from 10:01:00
    // to 10:04:01. Without a duration the first recording ends at 10:00:00, so 10:01:00 is 60 s
    // away and a gap of 59 splits them.
    const Case cases[] = {
        {"two drives split by a 90-minute pause",
         Card()
             .Add("20250222_064554_NF.MP4", 180)
             .Add("20250222_064854_NF.MP4", 180)
             .Add("20250222_081854_NF.MP4", 60)
             .Add("20250222_081954_NF.MP4", 60),
         60,
         {{"20250222_064554_NF.MP4", "20250222_064854_NF.MP4"},
          {"20250222_081854_NF.MP4", "20250222_081954_NF.MP4"}}},
        {"a gap of exactly the setting joins, one second more splits",
         Card()
             .Add("20250101_100000_NF.MP4", 60)
             .Add("20250101_100200_NF.MP4", 60)  // 60 s after the first ended
             .Add("20250101_100401_NF.MP4", 60), // 61 s
         60,
         {{"20250101_100000_NF.MP4", "20250101_100200_NF.MP4"}, {"20250101_100401_NF.MP4"}}},
        {"the gap is a setting",
         Card().Add("20250101_100000_NF.MP4", 60).Add("20250101_100401_NF.MP4", 60),
         200,
         {{"20250101_100000_NF.MP4", "20250101_100401_NF.MP4"}}},
        {"kinds make trips of their own",
         Card()
             .Add("20250101_100000_NF.MP4", 60)
             .Add("20250101_100100_PF.MP4", 60)
             .Add("20250101_100100_NF.MP4", 60)
             .Add("20250101_100200_PF.MP4", 60),
         60,
         {{"20250101_100000_NF.MP4", "20250101_100100_NF.MP4"},
          {"20250101_100100_PF.MP4", "20250101_100200_PF.MP4"}}},
        {"a recording cut short inside a drive: the next starts 40 s after it ended",
         Card()
             .Add("20250101_100000_NF.MP4", 60)
             .Add("20250101_100100_NF.MP4", 20.5)
             .Add("20250101_100200_NF.MP4", 60),
         60,
         {{"20250101_100000_NF.MP4", "20250101_100100_NF.MP4", "20250101_100200_NF.MP4"}}},
        {"out of order on the card, and a name with no clock",
         Card()
             .Add("20250101_100200_NF.MP4", 60)
             .Add("CLIP0001.MP4", 60)
             .Add("20250101_100000_NF.MP4", 60)
             .Add("20250101_100100_NF.MP4", 60),
         60,
         {{"20250101_100000_NF.MP4", "20250101_100100_NF.MP4", "20250101_100200_NF.MP4"}}},
        {"a file that gives no duration ends where it starts",
         Card().Add("20250101_100000_NF.MP4", -1).Add("20250101_100100_NF.MP4", 60),
         59,
         {{"20250101_100000_NF.MP4"}, {"20250101_100100_NF.MP4"}}},
    };
    for (const Case &c : cases) {
        const CTripCatalogue catalogue = c.card.Trips(c.gap);
        std::vector<QStringList> got;
        for (const Trip &t : catalogue.Trips())
            got.push_back(Names(t.recordings));
        // Comparing the nested lists checks the number of trips, their order and their members at
        // once, so CLIP0001.MP4 turning up in a trip would fail too.
        EXPECT_EQ(got, c.trips) << c.what;
    }
}

TEST(TripCatalogue, StartEndDurationAndOffsetsFollowTheClock)
{
    const CTripCatalogue c = Card()
                                 .Add("20250222_235930_NF.MP4", 60) // across midnight
                                 .Add("20250223_000035_NF.MP4", 42.25)
                                 .Add("CLIP0001.MP4", 10)
                                 .Trips();
    // The size is asserted first because front() is undefined on an empty list. Both recordings
    // make one trip: the first ends at 00:00:30, 5 s before the second starts.
    ASSERT_EQ(c.Trips().size(), 1);
    const Trip &t = c.Trips().front();
    EXPECT_EQ(t.Start().toString(Qt::ISODate), QStringLiteral("2025-02-22T23:59:30Z"));
    EXPECT_EQ(t.End(), QDateTime(QDate(2025, 2, 23), QTime(0, 1, 17, 250), Qt::UTC));
    // The pause counts: 60 s, 5 s of pause and 42.25 s make 107250 ms. The second recording
    // therefore begins 65000 ms into the trip.
    EXPECT_EQ(t.DurationMs(), 107250);
    EXPECT_EQ(t.OffsetMsOf(1), 65000);
    EXPECT_EQ(Names(c.Unplaced()), QStringList{QStringLiteral("CLIP0001.MP4")});
    EXPECT_EQ(c.TripOf(t.recordings.at(1).path), 0);
    EXPECT_EQ(c.TripOf(QStringLiteral("/card/RECORD/CLIP0001.MP4")), -1);
}

TEST(TripCatalogue, EventsInsideANormalTripAreItsEvents)
{
    // The event of 10:00:30 ends at 10:01:00, 50 s before the next, so the two share a trip; the
    // one of 09:58:00 ended two minutes before them and stands alone. The last event runs to
    // 10:02:20, past the drive's end at 10:02:00, and still belongs to the drive.
    const CTripCatalogue c = Card()
                                 .Add("20250101_095800_EF.MP4", 30) // before the drive
                                 .Add("20250101_100000_NF.MP4", 60)
                                 .Add("20250101_100030_EF.MP4", 30) // during it
                                 .Add("20250101_100100_NF.MP4", 60)
                                 .Add("20250101_100150_EF.MP4", 30)
                                 .Add("20250101_100150_PF.MP4", 30) // parking is no event
                                 .Add("20250101_110000_NF.MP4", 60)
                                 .Trips();
    QList<QStringList> events;
    QStringList kinds;
    for (const Trip &t : c.Trips()) {
        kinds << TypeLetter(t.kind);
        if (t.kind == RecordingKind::Normal)
            events << Names(t.events);
    }
    EXPECT_EQ(kinds, (QStringList{"E", "N", "E", "P", "N"}));
    EXPECT_EQ(events, (QList<QStringList>{{"20250101_100030_EF.MP4", "20250101_100150_EF.MP4"}, {}}));
}

TEST(TripCatalogue, FiguresAreMeasuredOnceATrip)
{
    CTripCatalogue c = Card().Add("20250101_100000_NF.MP4", 60).Add("20250101_120000_NF.MP4", 60).Trips();
    int measured = 0;
    const auto measure = [&measured](const Trip &t) {
        ++measured;
        drivingdata::TripFigures f;
        f.distanceM = double(t.DurationMs());
        return f;
    };
    EXPECT_EQ(c.Figures(1, measure).distanceM, 60000);
    // Same trip again: the kept figures must come back without a call of measure. The value would
    // be equal either way, so it is the counter that proves it.
    EXPECT_EQ(c.Figures(1, measure).distanceM, 60000);
    EXPECT_EQ(measured, 1);
    c.Figures(0, measure);
    EXPECT_EQ(measured, 2);
}
