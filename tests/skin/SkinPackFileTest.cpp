/*
 * Builds skin packs with the writer, damages or rearranges their bytes, and checks what the reader
 * returns and which entries reach the store. Several tests start from BasePack, whose fixed key
 * and three small entries put each field at a known byte position; the damage table writes to
 * those positions directly. Data flows from Add through ToBytes or Write to Open, and out of the
 * store through Find or Names. ToBytes must get the same file name as Open, because the header
 * holds the name and the reader compares it.
 */
#include "skin/CRC4.h"
#include "skin/CSkinPackFile.h"
#include "skin/CSkinPackStore.h"
#include "skin/CSkinPackWriter.h"

#include "PipeAndSocketFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringView>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace
{

using Table = CSkinPackStore::Table;

// RFC 6229's first 128-bit key, so that packs come out the same every run.
const CSkinPackWriter::Key kKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// EncodeText puts the two-byte mark FF FE first, so mid(2) gives the same text without it: "one"
// is 8 bytes with the mark and 6 without.
QByteArray Utf16(const char16_t *text, bool bom)
{
    QByteArray bytes = CSkinPackWriter::EncodeText(QString::fromUtf16(text));
    return bom ? bytes : bytes.mid(2);
}

QString Text(const CSkinPackStore &store, Table table, const QString &name)
{
    const char16_t *text = store.Find(table, name);
    return text ? QStringView(text).toString() : QStringLiteral("<none>");
}

// Three entries: skins "A.xml" (with BOM) and "B.xml" (without), page "p.html".
// Layout: header 0-591, records at 592, 1128, 1664, data from 2200; 2224 bytes.
QByteArray BasePack()
{
    // A record takes 536 bytes: 520 for the name, 8 for the offset and 8 for the size, so data
    // starts at 592 + 3 * 536 = 2200. The entries add 8, 6 and 10 bytes, which gives 2224. Longer
    // texts would move the later data and break the literal offsets used below.
    CSkinPackWriter writer;
    writer.SetKey(kKey);
    EXPECT_TRUE(writer.Add(Table::Skin, QStringLiteral("A.xml"), Utf16(u"one", true)));
    EXPECT_TRUE(writer.Add(Table::Skin, QStringLiteral("B.xml"), Utf16(u"two", false)));
    EXPECT_TRUE(writer.Add(Table::Page, QStringLiteral("p.html"), Utf16(u"page", true)));
    return writer.ToBytes(QStringLiteral("t.qor"));
}

// An overwrite in place: the decoded hex replaces the same number of bytes, so the pack keeps its
// length as long as the patch ends inside it.
struct Patch {
    qint64 at;
    QByteArray hex;
};

// One damaged pack and what must come of it. The patches go in first, then the cut, then the
// appended bytes. In the cases below, result 0 means accepted, 2 a header or entry that is cut
// short or out of range, and 3 a length or name that does not agree with the header.
struct HostileCase {
    const char *what;
    std::vector<Patch> patches;
    qint64 truncateTo = -1;                 // -1: keep the whole file
    QByteArray append;                      // bytes added at the end
    QString name = QStringLiteral("t.qor"); // name the file is opened under
    int result;
    QStringList skins; // names left in the store
    QStringList pages;
};

} // namespace

// Guards the byte positions written as plain numbers in the damage cases. If the writer's layout
// moves, patches there hit the wrong fields, and this test points at the cause.
TEST(SkinPackFile, BasePackHasTheLayoutTheTableAssumes)
{
    const QByteArray pack = BasePack();
    ASSERT_EQ(pack.size(), 2224);
    EXPECT_EQ(pack.mid(0, 21), QByteArray("Quor skin pack file.", 21));
    EXPECT_EQ(pack.mid(30, 2).toHex(), "1a00");
    EXPECT_EQ(pack.mid(32, 12).toHex(), "74002e0071006f0072000000"); // "t.qor"
    // From 552: the total length 0x08b0 = 2224 in eight little-endian bytes, four zero bytes, 2
    // skins, 1 page, and the first four key bytes at 572.
    EXPECT_EQ(pack.mid(552, 24).toHex(), "b008000000000000"
                                         "00000000"
                                         "02000000"
                                         "01000000"
                                         "01020304");
    EXPECT_EQ(pack.mid(572, 20).toHex(), "0102030405060708090a0b0c0d0e0f10"
                                         "00000000");
    // Second skin record: name, offset 2208, size 6.
    EXPECT_EQ(pack.mid(1128, 12).toHex(), "42002e0078006d006c000000");
    // 0x08a0 is 2208, where the first skin's 8 bytes end. Offsets count from the start of the
    // file, not from the data area at 2200.
    EXPECT_EQ(pack.mid(1128 + 520, 16).toHex(), "a008000000000000"
                                                "0600000000000000");
}

// A wrong length or file name leaves both lists empty, while a bad record stops the reading there
// and keeps what came before. A damaged second skin therefore leaves only "a.xml", and the page
// behind it is not reached.
TEST(SkinPackFile, HostileHeadersAndEntries)
{
    // The store gives names in lower case and sorted, so "A.xml" appears as "a.xml".
    const QStringList all{QStringLiteral("a.xml"), QStringLiteral("b.xml")};
    const QStringList a{QStringLiteral("a.xml")};
    const QStringList page{QStringLiteral("p.html")};
    // The range cases sit on the edges. The second skin starts at 2208, so size 0x20 would end at
    // 2240, past 2224, while the page's 2214 + 10 ends exactly there and passes. Offset 2^64-1
    // plus size 8 wraps to 7, which a plain comparison of the sum would let in. With a page count
    // of 2 the next record would start at 2200, where only 24 of its 536 bytes remain. A header
    // alone fails even with a matching length of 592, because its counts still promise three
    // records.
    const HostileCase cases[] = {
        {"intact pack", {}, -1, {}, QStringLiteral("t.qor"), 0, all, page},
        {"signature, marker and reserved fields are not checked",
         {{0, "00000000"}, {30, "ffff"}, {560, "ffffffff"}, {588, "ffffffff"}},
         -1,
         {},
         QStringLiteral("t.qor"),
         0,
         all,
         page},
        {"empty file", {}, 0, {}, QStringLiteral("t.qor"), 2, {}, {}},
        {"header cut at 591 bytes", {}, 591, {}, QStringLiteral("t.qor"), 2, {}, {}},
        {"header only, length field says 592",
         {{552, "5002000000000000"}},
         592,
         {},
         QStringLiteral("t.qor"),
         2,
         {},
         {}},
        {"one byte cut off the end", {}, 2223, {}, QStringLiteral("t.qor"), 3, {}, {}},
        {"one byte appended", {}, -1, QByteArray(1, '\0'), QStringLiteral("t.qor"), 3, {}, {}},
        {"length field one too large",
         {{552, "b108000000000000"}},
         -1,
         {},
         QStringLiteral("t.qor"),
         3,
         {},
         {}},
        {"length field with an upper half",
         {{552, "b008000001000000"}},
         -1,
         {},
         QStringLiteral("t.qor"),
         3,
         {},
         {}},
        {"opened under a copy's name", {}, -1, {}, QStringLiteral("copy.qor"), 3, {}, {}},
        {"file name differs only in case", {}, -1, {}, QStringLiteral("T.qor"), 3, {}, {}},
        {"header name with a folder",
         {{32, "2f002f0074002e0071006f0072000000"}},
         -1,
         {},
         QStringLiteral("t.qor"),
         3,
         {},
         {}},
        {"both counts 0", {{564, "0000000000000000"}}, -1, {}, QStringLiteral("t.qor"), 0, {}, {}},
        {"second skin's size has a non-zero upper half",
         {{1128 + 528, "0600000001000000"}},
         -1,
         {},
         QStringLiteral("t.qor"),
         2,
         a,
         {}},
        {"second skin's data runs past the end",
         {{1128 + 528, "2000000000000000"}},
         -1,
         {},
         QStringLiteral("t.qor"),
         2,
         a,
         {}},
        {"second skin's data starts past the end",
         {{1128 + 520, "b108000000000000"}},
         -1,
         {},
         QStringLiteral("t.qor"),
         2,
         a,
         {}},
        {"offset plus size wraps around 2^64",
         {{592 + 520, "ffffffffffffffff"}},
         -1,
         {},
         QStringLiteral("t.qor"),
         2,
         {},
         {}},
        {"size 2^32-1", {{592 + 528, "ffffffff00000000"}}, -1, {}, QStringLiteral("t.qor"), 2, {}, {}},
        {"size 2^64-1", {{592 + 528, "ffffffffffffffff"}}, -1, {}, QStringLiteral("t.qor"), 2, {}, {}},
        {"page's data ends exactly at the end of the file",
         {{1664 + 528, "0a00000000000000"}},
         -1,
         {},
         QStringLiteral("t.qor"),
         0,
         all,
         page},
        {"skin count 2^32-1: the page record is read as a skin, then the table is cut short",
         {{564, "ffffffff"}},
         -1,
         {},
         QStringLiteral("t.qor"),
         2,
         all + page,
         {}},
        {"page count 2: the second page record is cut short",
         {{568, "02000000"}},
         -1,
         {},
         QStringLiteral("t.qor"),
         2,
         all,
         page},
        {"page count 2^32-1", {{568, "ffffffff"}}, -1, {}, QStringLiteral("t.qor"), 2, all, page},
        {"name field without a NUL is taken whole (260 units)",
         {{592, QByteArray("7800").repeated(260)}},
         -1,
         {},
         QStringLiteral("t.qor"),
         0,
         {QStringLiteral("b.xml"), QString(260, u'x')},
         page},
        {"empty entry name",
         {{592, "0000"}},
         -1,
         {},
         QStringLiteral("t.qor"),
         0,
         {QString(), QStringLiteral("b.xml")},
         page},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray pack = BasePack();
        for (const Patch &p : c.patches) {
            const QByteArray bytes = QByteArray::fromHex(p.hex);
            pack.replace(p.at, bytes.size(), bytes);
        }
        if (c.truncateTo >= 0)
            pack.truncate(c.truncateTo);
        pack += c.append;

        CSkinPackStore store;
        CSkinPackFile file;
        EXPECT_EQ(file.Open(pack, c.name, store), c.result) << file.ErrorString().toStdString();
        // An error text must be there exactly when the result is not 0.
        EXPECT_EQ(file.ErrorString().isEmpty(), c.result == 0);
        EXPECT_EQ(store.Names(Table::Skin), c.skins);
        EXPECT_EQ(store.Names(Table::Page), c.pages);
    }
}

// Records that all name one large stretch of the file would each make a copy
// of it: the entries together may hold no more than the file.
TEST(SkinPackFile, EntriesThatShareTheirDataAreRefused)
{
    constexpr int kRecords = 40;
    CSkinPackWriter writer;
    writer.SetKey(kKey);
    ASSERT_TRUE(writer.Add(Table::Skin, QStringLiteral("big.xml"), QByteArray(64 << 10, 'x')));
    for (int i = 1; i < kRecords; ++i)
        ASSERT_TRUE(writer.Add(Table::Skin, QStringLiteral("e%1.xml").arg(i), Utf16(u"e", false)));
    QByteArray bytes = writer.ToBytes(QStringLiteral("t.qor"));
    // Every later record is redirected to the 64 KiB of the first. Each range taken alone lies
    // inside the file, so only a running total can refuse the pack: the file is under 88,000
    // bytes, and two copies already need 131,072.
    const qint64 first = CSkinPackFile::kHeaderSize;
    const QByteArray where = bytes.mid(first + CSkinPackFile::kEntryDataOffset, 16); // offset and size
    for (int i = 1; i < kRecords; ++i)
        bytes.replace(first + i * CSkinPackFile::kRecordSize + CSkinPackFile::kEntryDataOffset, 16, where);

    CSkinPackStore store;
    CSkinPackFile file;
    EXPECT_EQ(file.Open(bytes, QStringLiteral("t.qor"), store), CSkinPackFile::ReadError);
    EXPECT_TRUE(file.ErrorString().contains(QLatin1String("more than the whole file")))
        << file.ErrorString().toStdString();
    EXPECT_LT(store.Names(Table::Skin).size(), kRecords);
}

TEST(SkinPackFile, LookupIgnoresCaseAndSkipsTheByteOrderMark)
{
    CSkinPackStore store;
    CSkinPackFile file;
    ASSERT_EQ(file.Open(BasePack(), QStringLiteral("t.qor"), store), 0);
    EXPECT_EQ(Text(store, Table::Skin, QStringLiteral("A.XML")), QStringLiteral("one"));
    EXPECT_EQ(Text(store, Table::Skin, QStringLiteral("b.xml")), QStringLiteral("two"));
    EXPECT_EQ(Text(store, Table::Page, QStringLiteral("P.Html")), QStringLiteral("page"));
    // Each table answers only for its own entries.
    EXPECT_EQ(store.Find(Table::Page, QStringLiteral("a.xml")), nullptr);
    EXPECT_EQ(store.Find(Table::Skin, QStringLiteral("p.html")), nullptr);
    EXPECT_EQ(store.Find(Table::Skin, QStringLiteral("a.xm")), nullptr);
}

// The writer accepts both spellings as separate records; the store folds case, so the second
// record replaces the first and a single name remains.
TEST(SkinPackFile, OfTwoNamesThatDifferOnlyInCaseTheLaterWins)
{
    CSkinPackWriter writer;
    ASSERT_TRUE(writer.Add(Table::Skin, QStringLiteral("Main.xml"), Utf16(u"first", true)));
    ASSERT_TRUE(writer.Add(Table::Skin, QStringLiteral("MAIN.XML"), Utf16(u"second", true)));
    CSkinPackStore store;
    CSkinPackFile file;
    ASSERT_EQ(file.Open(writer.ToBytes(QStringLiteral("x.qor")), QStringLiteral("x.qor"), store), 0);
    EXPECT_EQ(store.Names(Table::Skin), QStringList{QStringLiteral("main.xml")});
    EXPECT_EQ(Text(store, Table::Skin, QStringLiteral("main.xml")), QStringLiteral("second"));
}

TEST(SkinPackFile, RoundTripsEveryKindOfText)
{
    struct Entry {
        const char *what;
        Table table;
        QString name;
        QByteArray data;
        QString expected;
    };
    const Entry entries[] = {
        {"empty entry", Table::Skin, QStringLiteral("empty.xml"), {}, QString()},
        {"byte-order mark only", Table::Skin, QStringLiteral("bom.xml"), Utf16(u"", true), QString()},
        {"Hangul, CJK and a surrogate pair", Table::Skin, QStringLiteral("Ko.xml"),
         Utf16(u"<t v=\"재생 再生 \U0001F697\"/>", true),
         QString::fromUtf16(u"<t v=\"재생 再生 \U0001F697\"/>")},
        {"a second mark after the first stays", Table::Skin, QStringLiteral("two-boms.xml"),
         Utf16(u"\xFEFFx", true), QString::fromUtf16(u"\xFEFFx")},
        {"odd size: the last byte is a whole unit", Table::Page, QStringLiteral("odd.html"),
         QByteArray::fromHex("610062"), QStringLiteral("ab")},
        {"text ends at the first zero unit", Table::Page, QStringLiteral("nul.html"), Utf16(u"ab\0cd", true),
         QStringLiteral("ab")},
        {"a long page", Table::Page, QStringLiteral("map.html"),
         CSkinPackWriter::EncodeText(QString(70000, u'm')), QString(70000, u'm')},
    };
    // No SetKey here: the reader has to take the generated key from the header.
    CSkinPackWriter writer;
    for (const Entry &e : entries)
        ASSERT_TRUE(writer.Add(e.table, e.name, e.data)) << e.what;
    const QByteArray pack = writer.ToBytes(QStringLiteral("round.qor"));

    CSkinPackStore store;
    CSkinPackFile file;
    ASSERT_EQ(file.Open(pack, QStringLiteral("round.qor"), store), 0) << file.ErrorString().toStdString();
    for (const Entry &e : entries)
        EXPECT_EQ(Text(store, e.table, e.name), e.expected) << e.what;
}

TEST(SkinPackFile, EveryEntryDeciphersOnItsOwnWithTheHeaderKey)
{
    const QByteArray pack = BasePack();
    const QByteArray key = pack.mid(CSkinPackFile::kKeyOffset, CSkinPackFile::kKeySize);
    const QByteArray plain[] = {Utf16(u"one", true), Utf16(u"two", false), Utf16(u"page", true)};
    // Last entry first: no entry's keystream depends on the entries before it.
    for (int i = 2; i >= 0; --i) {
        // Walks the raw bytes without the reader: the offset lies 520 bytes into the record and
        // the size 528. This pins the format itself, so a matching change in writer and reader
        // would still show here.
        const auto *record = reinterpret_cast<const uchar *>(pack.constData()) + 592 + 536 * i;
        QByteArray data =
            pack.mid(qFromLittleEndian<qint64>(record + 520), qFromLittleEndian<qint64>(record + 528));
        CRC4 rc4;
        rc4.Crypt(reinterpret_cast<uchar *>(data.data()), data.size(),
                  reinterpret_cast<const uchar *>(key.constData()), 16);
        EXPECT_EQ(data, plain[i]) << i;
    }
}

TEST(SkinPackFile, EntryDataIsTheRc4KeystreamOfThePlaintext)
{
    // 16 zero bytes under RFC 6229's key 0102...10 give its keystream at offset 0.
    CSkinPackWriter writer;
    writer.SetKey(kKey);
    ASSERT_TRUE(writer.Add(Table::Page, QStringLiteral("z"), QByteArray(16, '\0')));
    ASSERT_TRUE(writer.Add(Table::Page, QStringLiteral("y"), QByteArray(16, '\0')));
    const QByteArray pack = writer.ToBytes(QStringLiteral("z.qor"));
    // Two records put the data at 592 + 2 * 536 = 1664. Equal plaintexts give equal bytes because
    // the keystream restarts for each entry; a stream running on would make the second half
    // differ.
    EXPECT_EQ(pack.mid(592 + 2 * 536).toHex(), "9ac7cc9a609d1ef7b2932899cde41b97"
                                               "9ac7cc9a609d1ef7b2932899cde41b97");
}

TEST(SkinPackFile, OpeningMoreThanOnePackAddsToTheStore)
{
    CSkinPackStore store;
    CSkinPackFile file;
    ASSERT_EQ(file.Open(BasePack(), QStringLiteral("t.qor"), store), 0);

    CSkinPackWriter second;
    ASSERT_TRUE(second.Add(Table::Skin, QStringLiteral("b.XML"), Utf16(u"new two", true)));
    ASSERT_TRUE(second.Add(Table::Skin, QStringLiteral("c.xml"), Utf16(u"three", true)));
    // "b.XML" folds to "b.xml" and replaces the old text, "c.xml" is added, and "a.xml" and the
    // page stay from the first pack.
    ASSERT_EQ(file.Open(second.ToBytes(QStringLiteral("s.qor")), QStringLiteral("s.qor"), store), 0);
    EXPECT_EQ(store.Names(Table::Skin), (QStringList{"a.xml", "b.xml", "c.xml"}));
    EXPECT_EQ(Text(store, Table::Skin, QStringLiteral("b.xml")), QStringLiteral("new two"));
    EXPECT_EQ(Text(store, Table::Skin, QStringLiteral("a.xml")), QStringLiteral("one"));

    // An empty pack and a rejected one leave the store as it was.
    CSkinPackWriter empty;
    ASSERT_EQ(file.Open(empty.ToBytes(QStringLiteral("e.qor")), QStringLiteral("e.qor"), store), 0);
    ASSERT_EQ(file.Open(BasePack(), QStringLiteral("renamed.qor"), store), 3);
    EXPECT_EQ(store.Names(Table::Skin), (QStringList{"a.xml", "b.xml", "c.xml"}));
    EXPECT_EQ(store.Names(Table::Page), QStringList{"p.html"});
}

TEST(SkinPackFile, OpensFilesByPathAndChecksTheirOwnName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("skin.qor"));
    CSkinPackWriter writer;
    ASSERT_TRUE(writer.Add(Table::Skin, QStringLiteral("Main.xml"), Utf16(u"<skin/>", true)));
    ASSERT_TRUE(writer.Add(Table::Page, QStringLiteral("map.html"), Utf16(u"<html/>", true)));
    // Write puts the path's last component, "skin.qor", in the header. The two copies keep that
    // name inside, so they fail with 3 under their new names. "Skin.qor" needs a file system that
    // tells case apart; elsewhere the copy itself would fail.
    ASSERT_TRUE(writer.Write(path)) << writer.ErrorString().toStdString();
    ASSERT_TRUE(QFile::copy(path, dir.filePath(QStringLiteral("Skin.qor"))));
    ASSERT_TRUE(QFile::copy(path, dir.filePath(QStringLiteral("other.qor"))));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.qor")));
    // A pipe is refused without waiting for a writer.
    ASSERT_TRUE(testsupport::MakeFifo(dir.filePath(QStringLiteral("pipe.qor"))));

    // Result 1 covers paths that cannot be read as a regular file: missing, a folder, a pipe.
    const struct {
        const char *file;
        int result;
    } cases[] = {
        {"skin.qor", 0},    {"Skin.qor", 3},   {"other.qor", 3},
        {"missing.qor", 1}, {"folder.qor", 1}, {"pipe.qor", 1},
    };
    for (const auto &c : cases) {
        CSkinPackStore store;
        CSkinPackFile file;
        EXPECT_EQ(file.Open(dir.filePath(QLatin1String(c.file)), store), c.result) << c.file;
        EXPECT_EQ(store.IsEmpty(), c.result != 0) << c.file;
    }
    // A path with a folder part and "..": only the last component counts.
    CSkinPackStore store;
    CSkinPackFile file;
    // The path runs through the real directory "folder.qor" created above, since ".." behind a
    // missing folder would not resolve.
    EXPECT_EQ(file.Open(dir.filePath(QStringLiteral("folder.qor/../skin.qor")), store), 0);
}

TEST(SkinPackFile, LoadSkinPackFillsTheProcessWideStore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("default.qor"));
    CSkinPackWriter writer;
    ASSERT_TRUE(writer.Add(Table::Skin, QStringLiteral("Main.xml"), Utf16(u"<skin/>", true)));
    ASSERT_TRUE(writer.Add(Table::Page, QStringLiteral("Map.html"), Utf16(u"<html/>", false)));
    ASSERT_TRUE(writer.Write(path));

    // The failed load comes first, while the shared store should still be empty, so the null
    // answer below shows that it added nothing. Entries left behind by another test would upset
    // this check.
    EXPECT_FALSE(LoadSkinPack(dir.filePath(QStringLiteral("missing.qor"))));
    EXPECT_EQ(GetSkinDocument(QStringLiteral("main.xml")), nullptr);
    EXPECT_TRUE(LoadSkinPack(path));
    ASSERT_NE(GetSkinDocument(QStringLiteral("MAIN.xml")), nullptr);
    EXPECT_EQ(QStringView(GetSkinDocument(QStringLiteral("MAIN.xml"))), u"<skin/>");
    EXPECT_EQ(QStringView(GetPageDocument(QStringLiteral("map.HTML"))), u"<html/>");
    EXPECT_EQ(GetPageDocument(QStringLiteral("main.xml")), nullptr);
    // Entries would otherwise stay visible to later tests in the same process.
    CSkinPackStore::Instance().Clear();
}
