// The samples of a track walked from its sample table: each table holds no
// more entries than its box does, whatever its count claims, and a size
// shared by all samples no more samples than the media data can hold.
#include "Mp4Boxes.h"

#include "mp4/CSampleTable.h"
#include "mp4/Mp4Box.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace mp4test;

namespace
{

struct Walked {
    std::int64_t offset, size, time;
    bool operator==(const Walked &o) const { return offset == o.offset && size == o.size && time == o.time; }
};

std::ostream &operator<<(std::ostream &os, const Walked &w)
{
    return os << "{" << w.offset << ", " << w.size << ", " << w.time << "}";
}

constexpr std::uint64_t kAll = std::numeric_limits<quint32>::max();

// Sizes 5, 6, 7 in chunks at 100 (two samples) and 200 (one), 10 ticks each.
const QByteArray kSizes = Table("stsz", 3, {5, 6, 7}, 4, U32(0));
const QByteArray kChunks = Table("stco", 2, {100, 200});
const QByteArray kRuns = Table("stsc", 2, {1, 2, 1, 2, 1, 1});
const QByteArray kTimes = Table("stts", 1, {3, 10});

TEST(SampleTableTest, WalkTable)
{
    struct Case {
        const char *name;
        QByteArray stbl;
        std::int64_t mediaBytes;
        std::vector<Walked> samples;
        bool reads = true;
    } const cases[] = {
        {"plain", kSizes + kChunks + kRuns + kTimes, 1000, {{100, 5, 0}, {105, 6, 10}, {200, 7, 20}}},
        {"sizes claim more than they hold",
         Table("stsz", kAll, {5, 6, 7}, 4, U32(0)) + kChunks + kRuns + kTimes,
         1000,
         {{100, 5, 0}, {105, 6, 10}, {200, 7, 20}}},
        {"chunks claim more than they hold",
         kSizes + Table("stco", kAll, {100}) + kRuns + kTimes,
         1000,
         {{100, 5, 0}, {105, 6, 10}}},
        {"runs claim more than they hold",
         kSizes + kChunks + Table("stsc", kAll, {1, 1, 1}) + kTimes,
         1000,
         {{100, 5, 0}, {200, 6, 10}}},
        // One size for all and one run of 2^32 - 1 samples: the media data
        // (20 bytes) holds 20 such samples; one more is handed out to fail.
        {"a shared size bounded by the media data",
         Table("stsz", kAll, {}, 4, U32(4)) + Table("stco", 1, {0}) + Table("stsc", 1, {1, kAll, 1}) + kTimes,
         20,
         {{0, 4, 0}, {4, 4, 10}, {8, 4, 20}, {12, 4, 30}, {16, 4, 30}, {20, 4, 30}}},
        {"times run out: the last one holds",
         kSizes + kChunks + kRuns + Table("stts", 2, {1, 10}),
         1000,
         {{100, 5, 0}, {105, 6, 10}, {200, 7, 10}}},
        {"times claim more than they hold",
         kSizes + kChunks + kRuns + Table("stts", kAll, {1, 10}),
         1000,
         {{100, 5, 0}, {105, 6, 10}, {200, 7, 10}}},
        {"no sample-to-chunk table", kSizes + kChunks + kTimes, 1000, {}, false},
        {"a size table cut in its header",
         MakeBox("stsz", U32(0) + U32(0)) + kChunks + kRuns + kTimes,
         1000,
         {},
         false},
        {"no runs", kSizes + kChunks + Table("stsc", 0, {}) + kTimes, 1000, {}},
        {"a 64-bit offset past the signed range",
         kSizes + Table("co64", 1, {~0ull}, 8) + kRuns + kTimes,
         1000,
         {{std::numeric_limits<std::int64_t>::max(), 5, 0},
          {std::numeric_limits<std::int64_t>::max(), 6, 10}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const mp4::Payload stbl{reinterpret_cast<const uchar *>(c.stbl.constData()), c.stbl.size(),
                                mp4::Tag("stbl")};
        mp4::CSampleTable table;
        ASSERT_EQ(table.Read(stbl, c.mediaBytes), c.reads);
        if (!c.reads)
            continue;
        std::vector<Walked> walked;
        for (mp4::CSampleTable::Sample s; table.Next(s) && walked.size() < 100;)
            walked.push_back({s.offset, s.size, s.time});
        EXPECT_EQ(walked, c.samples);

        // A copy walks on its own; Rewind starts over.
        table.Rewind();
        mp4::CSampleTable copy = table;
        mp4::CSampleTable::Sample a, b;
        ASSERT_EQ(table.Next(a), copy.Next(b));
        EXPECT_EQ(a.offset, b.offset);
    }
}

TEST(SampleTableTest, FourBitSizesTwoAByte)
{
    // Three sizes in two bytes: 0x12, 0x30.
    const QByteArray stz2 =
        MakeBox("stz2", U32(0) + QByteArray(3, 0) + QByteArray(1, 4) + U32(kAll) + QByteArray("\x12\x30", 2));
    const QByteArray bytes = stz2 + Table("stco", 1, {50}) + Table("stsc", 1, {1, 3, 1}) + kTimes;
    mp4::CSampleTable table;
    ASSERT_TRUE(table.Read({reinterpret_cast<const uchar *>(bytes.constData()), bytes.size(), 0}, 1000));
    std::vector<std::int64_t> sizes;
    for (mp4::CSampleTable::Sample s; table.Next(s);)
        sizes.push_back(s.size);
    // The box holds four 4-bit entries though it claims 2^32 - 1.
    EXPECT_EQ(sizes, (std::vector<std::int64_t>{1, 2, 3}));
}

} // namespace
