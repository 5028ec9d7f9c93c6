// Box headers and payload fields read within their bounds: what a header may
// claim and what the reader then takes from it.
#include "Mp4Boxes.h"

#include "mp4/CBoxReader.h"
#include "mp4/Mp4Box.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <limits>

using namespace mp4test;

namespace
{

// The pointer aims into b's own buffer, so the array must outlive each box or payload read through
// it and stay unchanged meanwhile.
const uchar *Bytes(const QByteArray &b)
{
    return reinterpret_cast<const uchar *>(b.constData());
}

TEST(BoxReaderTest, HeaderTable)
{
    // header and end count only when parsed is true; the refused rows fill them with zeros.
    struct Case {
        const char *name;
        QByteArray bytes;
        std::int64_t containerEnd;
        bool parsed;
        std::int64_t header, end;
    } const cases[] = {
        {"plain", U32(24) + "free" + QByteArray(16, 'x'), 24, true, 8, 24},
        {"short of a header", U32(24) + "fr", 24, false, 0, 0},
        {"smaller than its header", U32(4) + "free", 100, false, 0, 0},
        {"to the container's end", U32(0) + "mdat", 1000, true, 8, 1000},
        {"64-bit size", U32(1) + "mdat" + Be(1ull << 33, 8), 16, true, 16, 1ll << 33},
        {"64-bit size cut", U32(1) + "mdat" + Be(1, 4), 16, false, 0, 0},
        {"64-bit size under its header", U32(1) + "mdat" + Be(12, 8), 16, false, 0, 0},
        {"64-bit size past the signed range", U32(1) + "mdat" + Be(~0ull, 8), 16, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes at hand and the container's end are separate limits. Size 0 takes its end from
        // the container (1000 with 8 bytes at hand), while a 64-bit size of 2^33 is reported as
        // claimed although the container ends at 16.
        const auto box = mp4::ParseHeader(Bytes(c.bytes), c.bytes.size(), 0, c.containerEnd);
        ASSERT_EQ(box.has_value(), c.parsed);
        if (!box)
            continue;
        EXPECT_EQ(box->header, c.header);
        EXPECT_EQ(box->end, c.end);
    }
}

TEST(BoxReaderTest, TopLevelWalk)
{
    // lastEnd is the end the last box claims, which may lie past the file: 12 bytes of ftyp plus a
    // claimed 1000 give 1012 in a file of 23 bytes. In the garbage row the size of 16 fits the
    // remaining bytes exactly, so it is the unprintable type that ends the walk.
    struct Case {
        const char *name;
        QByteArray file;
        std::vector<quint32> types;
        std::int64_t lastEnd;
    } const cases[] = {
        {"finished",
         MakeBox("ftyp", "isom") + MakeBox("mdat", "abcd") + MakeBox("moov", ""),
         {mp4::Tag("ftyp"), mp4::Tag("mdat"), mp4::Tag("moov")},
         32},
        // Power lost: the media data claims more than was written; it is kept.
        {"cut short",
         MakeBox("ftyp", "isom") + U32(1000) + "mdat" + "abc",
         {mp4::Tag("ftyp"), mp4::Tag("mdat")},
         1012},
        {"garbage after a box",
         MakeBox("ftyp", "isom") + QByteArray("\x00\x00\x00\x10\x01\x02\x03\x04", 8) + QByteArray(8, 0),
         {mp4::Tag("ftyp")},
         12},
        {"not a box", QByteArray(64, '\xff'), {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // QBuffer takes a pointer to a non-const array, hence the copy of the const case.
        QByteArray bytes = c.file;
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        const std::vector<mp4::Box> boxes = mp4::ReadTopLevel(device);
        std::vector<quint32> types;
        for (const mp4::Box &b : boxes)
            types.push_back(b.type);
        EXPECT_EQ(types, c.types);
        EXPECT_EQ(boxes.empty() ? 0 : boxes.back().end, c.lastEnd);
    }

    // A long run of tiny boxes is no recording: the walk stops.
    QByteArray many;
    // Each box is a bare 8-byte header and valid by itself, so only the limit of 10 passed below
    // can end the walk early.
    for (int i = 0; i < 100; ++i)
        many += MakeBox("free", "");
    QBuffer device(&many);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    EXPECT_EQ(mp4::ReadTopLevel(device, 10).size(), 10u);
}

TEST(BoxReaderTest, ChildrenStopAtAChildLargerThanItsParent)
{
    // The trak claims 1000 bytes where 16 are left in the parent. Unlike an overlong box at the
    // top level, which is kept, an overlong child is dropped, and looking it up by type finds
    // nothing either.
    const QByteArray body = MakeBox("mvhd", "1234") + U32(1000) + "trak" + QByteArray(8, 0);
    const mp4::Payload parent{Bytes(body), body.size(), mp4::Tag("moov")};
    const std::vector<mp4::Payload> children = mp4::Children(parent);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].type, mp4::Tag("mvhd"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(children[0].data), int(children[0].size)), "1234");
    EXPECT_FALSE(mp4::Child(parent, mp4::Tag("trak")));
}

TEST(BoxReaderTest, FieldsAndTableCountsStayInsideThePayload)
{
    // Ten bytes: the first read takes eight, and the checks after it work on the two that remain.
    const QByteArray body = Be(0x0102030405060708ull, 8) + Be(0xAABB, 2);
    const mp4::Payload payload{Bytes(body), body.size(), 0};
    mp4::CBoxReader r(payload);
    EXPECT_EQ(r.Read(8), 0x0102030405060708ull);
    EXPECT_FALSE(r.Read(4)) << "past the end";
    EXPECT_EQ(r.Left(), 2) << "a failed read moves nothing";
    // Entry widths are in bits: 2 bytes hold 16 / 4 = 4 entries, but no whole one of 32 bits.
    // Asking for a count consumes nothing, as the later skip over the same two bytes shows.
    EXPECT_EQ(r.Entries(std::numeric_limits<quint32>::max(), 4), 4u) << "4-bit entries: two a byte";
    EXPECT_EQ(r.Entries(std::numeric_limits<quint32>::max(), 32), 0u);
    EXPECT_EQ(r.Entries(1, 8), 1u) << "a claim below what fits stands";
    EXPECT_FALSE(r.Skip(3));
    EXPECT_TRUE(r.Skip(2));
    EXPECT_EQ(r.Left(), 0);
}

} // namespace
