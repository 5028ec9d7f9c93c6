/*
 * Checks what the writer promises about its output: a new random key per object, the text
 * encoding, the limit on names, and the file name in the header. Only the last test opens a pack,
 * to show that Write stored the path's last component.
 */
#include "skin/CSkinPackFile.h"
#include "skin/CSkinPackWriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using Table = CSkinPackStore::Table;

TEST(SkinPackWriter, EveryPackGetsAFreshKey)
{
    CSkinPackWriter a, b;
    EXPECT_NE(a.GetKey(), b.GetKey());
    EXPECT_NE(a.GetKey(), CSkinPackWriter::Key{});
    const QByteArray pack = a.ToBytes(QStringLiteral("a.qor"));
    EXPECT_EQ(pack.mid(CSkinPackFile::kKeyOffset, 16),
              QByteArray(reinterpret_cast<const char *>(a.GetKey().data()), 16));
}

TEST(SkinPackWriter, EncodesTextAsUtf16LittleEndianWithAByteOrderMark)
{
    EXPECT_EQ(CSkinPackWriter::EncodeText(QString()).toHex(), "fffe");
    // "A" is 41 00, U+C7AC is AC C7, and U+1F697 becomes the surrogates D83D and DE97, each low
    // byte first.
    EXPECT_EQ(CSkinPackWriter::EncodeText(QString::fromUtf16(u"A재\U0001F697")).toHex(),
              "fffe4100acc73dd897de");
}

TEST(SkinPackWriter, RefusesNamesThatDoNotFitTheNameField)
{
    CSkinPackWriter writer;
    // The field holds 260 units including a terminating zero, so 259 characters fit and 260 do
    // not; a zero inside a name would cut it short.
    EXPECT_TRUE(writer.Add(Table::Skin, QString(259, u'n'), {}));
    EXPECT_FALSE(writer.Add(Table::Skin, QString(260, u'n'), {}));
    EXPECT_FALSE(writer.Add(Table::Page, QString(), {}));
    EXPECT_FALSE(writer.Add(Table::Page, QString::fromUtf16(u"a\0b", 3), {}));
    EXPECT_FALSE(writer.ErrorString().isEmpty());
    EXPECT_TRUE(writer.ToBytes(QString(260, u'f')).isEmpty());
    EXPECT_FALSE(writer.ToBytes(QString(259, u'f')).isEmpty());
}

TEST(SkinPackWriter, WriteNamesTheFileInTheHeaderAndFailsOnAnUnwritablePath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CSkinPackWriter writer;
    ASSERT_TRUE(
        writer.Add(Table::Skin, QStringLiteral("x.xml"), CSkinPackWriter::EncodeText(QStringLiteral("x"))));
    ASSERT_TRUE(writer.Write(dir.filePath(QStringLiteral("Named.QOR"))));
    CSkinPackStore store;
    CSkinPackFile file;
    EXPECT_EQ(file.Open(dir.filePath(QStringLiteral("Named.QOR")), store), 0);
    EXPECT_FALSE(writer.Write(dir.filePath(QStringLiteral("no/such/folder/x.qor"))));
    EXPECT_FALSE(writer.ErrorString().isEmpty());
}
