/*
 * Tests how a recording's path is read through a name pattern, in which fields are a start and a
 * length within the file name and markers are texts to compare or search for. The CRecordName
 * tests set up a pattern, call SetPath and check what the getters derive from the two. The
 * NamePatternTexts tests fill the pattern from named texts through a lookup function, and check
 * the fields on success and the error on bad input.
 */
#include "recordings/CRecordName.h"
#include "recordings/NamePatternTexts.h"

#include "RecordingTestSupport.h"

#include <QHash>

#include <gtest/gtest.h>

// The split is at the last slash and the folder keeps it, so folder plus name gives back the full
// path. A path ending in a slash has an empty name; one without a slash has an empty folder.
TEST(CRecordName, SetPathSplitsNativePaths)
{
    struct Case {
        const char *path, *folder, *name;
    } cases[] = {
        {"/media/card/DCIM/20240315_142530_F.MP4", "/media/card/DCIM/", "20240315_142530_F.MP4"},
        {"20240315_142530_F.MP4", "", "20240315_142530_F.MP4"},
        {"/media/card/", "/media/card/", ""},
        {"rel/dir/a.b.c", "rel/dir/", "a.b.c"},
    };
    for (const Case &c : cases) {
        CRecordName p = CardPattern();
        p.SetPath(QString::fromUtf8(c.path));
        EXPECT_EQ(p.GetFolder(), QString::fromUtf8(c.folder)) << c.path;
        EXPECT_EQ(p.GetFileName(), QString::fromUtf8(c.name)) << c.path;
        EXPECT_EQ(p.GetFullPath(), QString::fromUtf8(c.path)) << c.path;
        EXPECT_EQ(p.YearField(), (CRecordName::Field{0, 4})) << "the pattern is untouched";
    }
}

// Two-digit values up to 50 get the century 20, those from 51 on get 19. The number only chooses
// the century and the characters are kept, so "7x" reads as 7 and becomes "207x".
TEST(CRecordName, YearExpandsTwoDigitFields)
{
    struct Case {
        const char *name;
        int length;
        const char *year;
    } cases[] = {
        {"00", 2, "2000"},   {"50", 2, "2050"},   {"51", 2, "1951"},
        {"99", 2, "1999"},   {"2024", 4, "2024"}, {"7x", 2, "207x"}, // leading digits decide
        {"xy", 2, "20xy"},                                           // no digits read as 0
        {"9", 2, "209"},                                             // clipped to the name, then expanded
        {"abcd", 4, "abcd"},                                         // four characters stand as they are
    };
    for (const Case &c : cases) {
        CRecordName p;
        p.SetYearField({0, c.length});
        p.SetPath(QStringLiteral("/r/") + QString::fromUtf8(c.name));
        EXPECT_EQ(p.GetYear(), QString::fromUtf8(c.year)) << c.name;
    }
}

// The name 2024031015 has ten units. {8, 5} is clipped to the two that remain, "15", while {10, 2}
// starts just past the last one and gives nothing. {-3, 2} keeps its full length of 2 when moved
// to 0, so it gives "20" rather than an empty text.
TEST(CRecordName, FieldsClipToTheName)
{
    struct Case {
        CRecordName::Field field;
        const char *text;
    } cases[] = {
        {{4, 2}, "03"}, {{8, 5}, "15"},                  // runs past the end
        {{10, 2}, ""},  {{99, 1}, ""},                   // starts at or past the end
        {{0, -1}, ""},  {{0, 0}, ""},   {{-3, 2}, "20"}, // no field; a negative start reads from 0
    };
    for (const Case &c : cases) {
        CRecordName p;
        p.SetMonthField(c.field);
        p.SetPath(QStringLiteral("/x/2024031015"));
        EXPECT_EQ(p.GetMonth(), QString::fromUtf8(c.text)) << c.field.start << "," << c.field.length;
    }
}

// The sign fills units 0 and 1 of the name, so the year starts at 2. The literal is split after
// \x97 because a hex escape would otherwise take in the digits that follow.
TEST(CRecordName, PositionsCountUtf16CodeUnitsOfTheFileName)
{
    CRecordName p;
    p.SetYearField({2, 4});
    p.SetMonthField({6, 2});
    p.SetDayField({8, 2});
    // U+1F697 takes two code units; the folder does not count.
    p.SetPath(QString::fromUtf8("/fahrt \xF0\x9F\x9A\x97/\xF0\x9F\x9A\x97"
                                "20240315.mp4"));
    EXPECT_EQ(p.GetYear(), QStringLiteral("2024"));
    EXPECT_EQ(p.GetMonth(), QStringLiteral("03"));
    EXPECT_EQ(p.GetDay(), QStringLiteral("15"));
}

// The rear path swaps the channel field's units for as many from the front of the marker: {15, 2}
// with "_B" turns "_F" into "_B". It is empty when the field is absent, does not fit wholly into
// the name, or is longer than the marker. The name has 21 units, so {20, 3} would need units 20 to
// 22 and is refused, where a date field would be clipped.
TEST(CRecordName, RearTestAndRearPath)
{
    struct Case {
        const char *what;
        CRecordName::Field channel;
        const char *marker;
        const char *name;
        bool rear;
        const char *rearPath;
    } cases[] = {
        {"front file", {16, 1}, "R", "20240315_142530_F.MP4", false, "/c/20240315_142530_R.MP4"},
        {"rear file", {16, 1}, "R", "20240315_142530_R.MP4", true, "/c/20240315_142530_R.MP4"},
        {"rear in lower case", {16, 1}, "R", "20240315_142530_r.mp4", true, "/c/20240315_142530_R.mp4"},
        {"no channel field", {0, -1}, "R", "20240315_142530_R.MP4", false, ""},
        {"field past the end", {30, 1}, "R", "20240315_142530_F.MP4", false, ""},
        {"field runs past the end", {20, 3}, "RRR", "20240315_142530_F.MP4", false, ""},
        {"marker shorter than field", {15, 2}, "R", "20240315_142530_F.MP4", false, ""},
        {"longer marker: its first units",
         {16, 1},
         "RX",
         "20240315_142530_F.MP4",
         false,
         "/c/20240315_142530_R.MP4"},
        {"two-unit field", {15, 2}, "_B", "20240315_142530_F.MP4", false, "/c/20240315_142530_B.MP4"},
    };
    for (const Case &c : cases) {
        CRecordName p = CardPattern();
        p.SetChannelField(c.channel);
        p.SetRearMarker(QString::fromUtf8(c.marker));
        p.SetPath(QStringLiteral("/c/") + QString::fromUtf8(c.name));
        EXPECT_EQ(p.IsRear(), c.rear) << c.what;
        EXPECT_EQ(p.GetRearPath(), QString::fromUtf8(c.rearPath)) << c.what;
    }
}

// A marker also counts inside a longer word, as in EVENTX. Matching by case is left as it is here,
// so a caller that wants "event" to count must upper-case the path first.
TEST(CRecordName, KindFromMarkersAnywhereInThePath)
{
    struct Case {
        const char *path;
        RecordingKind kind;
        const char *letter;
    } cases[] = {
        {"/c/NORMAL/20240315_142530_F.MP4", RecordingKind::Normal, "N"},
        {"/c/EVENT/20240315_142530_F.MP4", RecordingKind::Event, "E"},
        {"/c/PARK/20240315_142530_F.MP4", RecordingKind::Parking, "P"},
        {"/c/EVENT/PARK_20240315_142530_F.MP4", RecordingKind::Parking, "P"}, // both: parking wins
        {"/c/event/20240315_142530_F.MP4", RecordingKind::Normal, "N"},       // case-sensitive
        {"/c/20240315_EVENTX.MP4", RecordingKind::Event, "E"},
    };
    for (const Case &c : cases) {
        CRecordName p = CardPattern();
        p.SetPath(QString::fromUtf8(c.path));
        EXPECT_EQ(p.GetKind(), c.kind) << c.path;
        EXPECT_EQ(TypeLetter(p.GetKind()), QString::fromUtf8(c.letter)) << c.path;
    }

    CRecordName empty = CardPattern();
    // Every string contains the empty string, so without a check of its own an empty marker would
    // match each path.
    empty.SetEventMarker({});
    empty.SetParkMarker({});
    empty.SetPath(QStringLiteral("/c/EVENT/PARK.MP4"));
    EXPECT_EQ(empty.GetKind(), RecordingKind::Normal) << "an empty marker matches nothing";
}

TEST(CRecordName, CopyTakesPatternAndPath)
{
    CRecordName a = CardPattern();
    a.SetPath(QStringLiteral("/c/PARK/20240315_142530_F.MP4"));
    CRecordName b;
    b = a;
    // Changing a after the assignment shows that b holds its own path and pattern; with shared
    // state the checks would meet "/other/x" or "Z".
    a.SetPath(QStringLiteral("/other/x"));
    a.SetRearMarker(QStringLiteral("Z"));
    EXPECT_EQ(b.GetFullPath(), QStringLiteral("/c/PARK/20240315_142530_F.MP4"));
    EXPECT_EQ(b.GetFolder(), QStringLiteral("/c/PARK/"));
    EXPECT_EQ(b.GetFileName(), QStringLiteral("20240315_142530_F.MP4"));
    EXPECT_EQ(b.YearField(), (CRecordName::Field{0, 4}));
    EXPECT_EQ(b.MonthField(), (CRecordName::Field{4, 2}));
    EXPECT_EQ(b.DayField(), (CRecordName::Field{6, 2}));
    EXPECT_EQ(b.ChannelField(), (CRecordName::Field{16, 1}));
    EXPECT_EQ(b.EventMarker(), QStringLiteral("EVENT"));
    EXPECT_EQ(b.ParkMarker(), QStringLiteral("PARK"));
    EXPECT_EQ(b.RearMarker(), QStringLiteral("R"));
    EXPECT_EQ(b.GetRearPath(), QStringLiteral("/c/PARK/20240315_142530_R.MP4"));
}

// The texts give the first and last position, both included, so start 4 and end 5 become the field
// {4, 2}. Spaces around a number are ignored, as " 6 " shows.
TEST(NamePatternTexts, ReadsFieldsAndMarkers)
{
    QHash<QString, QString> texts{
        {"year_start", "0"},      {"year_end", "3"},      {"month_start", "4"}, {"month_end", "5"},
        {"day_start", " 6 "},     {"day_end", "7"},       {"rear_start", "16"}, {"rear_end", "16"},
        {"event_check", "EVENT"}, {"park_check", "PARK"}, {"rear_check", "R"},
    };
    // A missing text comes back as nullopt, which keeps it apart from one that is present but
    // empty. The lambda holds texts by reference, so later inserts and removals take effect
    // without a new lookup.
    auto lookup = [&texts](const QString &name) -> std::optional<QString> {
        if (!texts.contains(name))
            return std::nullopt;
        return texts.value(name);
    };
    CRecordName p;
    QString error;
    ASSERT_TRUE(ReadNamePattern(lookup, p, &error)) << error.toStdString();
    EXPECT_EQ(p.YearField(), (CRecordName::Field{0, 4}));
    EXPECT_EQ(p.DayField(), (CRecordName::Field{6, 2}));
    EXPECT_EQ(p.ChannelField(), (CRecordName::Field{16, 1}));
    EXPECT_EQ(p.RearMarker(), QStringLiteral("R"));
    EXPECT_EQ(p.ParkMarker(), QStringLiteral("PARK"));
    EXPECT_EQ(p.TimeField().length, -1); // no time texts: no time of day
    p.SetPath(QStringLiteral("/c/20240315_142530_R.MP4"));
    EXPECT_TRUE(p.GetTime().isEmpty());

    // The time of day, when the skin places it.
    texts.insert("time_start", "9");
    texts.insert("time_end", "14");
    ASSERT_TRUE(ReadNamePattern(lookup, p, &error)) << error.toStdString();
    EXPECT_EQ(p.TimeField(), (CRecordName::Field{9, 6}));
    const struct {
        const char *name;
        const char *time;
    } times[] = {
        {"20240315_142530_R.MP4", "14:25:30"},
        {"20240315_14x530_R.MP4", ""}, // not digits
        {"20240315_1425", "14:25"},    // cut short: a field of four digits
        {"20240315_1", ""},
    };
    // The field is clipped to the name before it is read: "20240315_1425" leaves four digits and
    // gives hours and minutes, while "20240315_1" leaves a single digit and gives no time.
    for (const auto &t : times) {
        p.SetPath(QStringLiteral("/c/") + QString::fromLatin1(t.name));
        EXPECT_EQ(p.GetTime(), QString::fromLatin1(t.time)) << t.name;
    }
    texts.remove("time_start");
    texts.remove("time_end");

    // Optional texts left out: no channel field, no rear marker.
    texts.remove("rear_start");
    texts.remove("rear_end");
    texts.remove("rear_check");
    // p still holds the channel field and rear marker of the earlier reads, so this also shows
    // that a successful read resets what its texts leave out.
    ASSERT_TRUE(ReadNamePattern(lookup, p, &error));
    EXPECT_EQ(p.ChannelField().length, -1);
    EXPECT_TRUE(p.RearMarker().isEmpty());
    p.SetPath(QStringLiteral("/c/20240315_142530_R.MP4"));
    EXPECT_FALSE(p.IsRear());
    EXPECT_TRUE(p.GetRearPath().isEmpty());
}

TEST(NamePatternTexts, RefusesIncompleteOrMalformedTexts)
{
    // Complete without rear or time texts, as those are optional. Each case spoils this set by one
    // change, so a refusal can only come from that change.
    const QHash<QString, QString> full{
        {"year_start", "0"}, {"year_end", "3"}, {"month_start", "4"}, {"month_end", "5"},
        {"day_start", "6"},  {"day_end", "7"},  {"park_check", "P"},  {"event_check", "E"},
    };
    struct Case {
        const char *what;
        const char *name;
        const char *value; // nullptr: remove the text
        // Half a pair is refused and the error names the absent half: rear_start alone must
        // mention rear_end.
        const char *errorMentions;
    } cases[] = {
        {"missing year_end", "year_end", nullptr, "year_end"},
        {"missing park_check", "park_check", nullptr, "park_check"},
        {"position not a number", "day_start", "six", "day_start"},
        {"rear_start without rear_end", "rear_start", "16", "rear_end"},
        {"time_end without time_start", "time_end", "14", "time_start"},
    };
    for (const Case &c : cases) {
        QHash<QString, QString> texts = full;
        if (c.value)
            texts.insert(QString::fromUtf8(c.name), QString::fromUtf8(c.value));
        else
            texts.remove(QString::fromUtf8(c.name));
        auto lookup = [&texts](const QString &name) -> std::optional<QString> {
            if (!texts.contains(name))
                return std::nullopt;
            return texts.value(name);
        };
        CRecordName p;
        // Differs from the "E" in the texts, so an event marker written before the read failed
        // would show up in the last check.
        p.SetEventMarker(QStringLiteral("kept"));
        QString error;
        EXPECT_FALSE(ReadNamePattern(lookup, p, &error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorMentions)))
            << c.what << ": " << error.toStdString();
        EXPECT_EQ(p.EventMarker(), QStringLiteral("kept")) << c.what << ": pattern unchanged on failure";
    }
}
