/*
 * Checks the xml command end to end: a document goes in as a file, through standard input or as an
 * entry of a skin pack, and the printed tree, the error line and the exit status are compared. The
 * two helpers at the top put documents on disk in a chosen encoding, and the pack is built with
 * the writer class and then read back by the separate tool process. A document with a syntax error
 * still prints the tree read so far, but ends with status 1.
 */
#include "skin/CSkinPackWriter.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using testsupport::RunCli;

namespace
{

// Opening for writing truncates, so one name can be used again for the next document. The file is
// closed when the function returns, which flushes the bytes before the tool reads them.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Puts the byte order mark first, then writes both bytes of each UTF-16 unit by hand, so the
// result does not depend on the machine's byte order. For example U+00E9 becomes E9 00 in little
// endian and 00 E9 in big endian.
QByteArray Utf16(const QString &text, bool littleEndian)
{
    QByteArray bytes(littleEndian ? "\xff\xfe" : "\xfe\xff");
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const char lo = char(u & 0xFF), hi = char(u >> 8);
        bytes.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return bytes;
}

} // namespace

TEST(CliXml, PrintsTheTreeOfAFileInEveryEncoding)
{
    // After the C++ escapes the text holds two backslashes, and the tree below is expected to hold
    // one.
    const QString document = u"<?xml version=\"1.0\"?>\n<skin a=\"x &amp; \u00e9\">\n"
                             u"  <text name=\"t\">C:\\\\dir</text><!-- note -->\n</skin>\n"_qs;
    // The output is UTF-8 whatever the input was. The XML declaration is left out, each node
    // starts on a new line with one tab per level, and a start tag with attributes has a space
    // before its end.
    const QByteArray expected = "\r\n<skin a=\"x &amp; \xc3\xa9\" >\r\n\t<text name=\"t\" >C:\\dir</text>"
                                "\r\n\t<!-- note -->\r\n</skin>";
    QTemporaryDir dir;
    const struct {
        const char *what;
        QByteArray bytes;
    } files[] = {
        {"UTF-8", document.toUtf8()},
        {"UTF-8 with a mark", "\xef\xbb\xbf" + document.toUtf8()},
        {"UTF-16LE", Utf16(document, true)},
        {"UTF-16BE", Utf16(document, false)},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.what);
        const auto r = RunCli({u"xml"_qs, WriteFile(dir, u"doc.xml"_qs, f.bytes)});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, expected);
        EXPECT_TRUE(r.err.isEmpty());
    }
    const auto fromStdin = RunCli({u"xml"_qs, u"-"_qs}, "<a/>");
    EXPECT_EQ(fromStdin.status, 0);
    EXPECT_EQ(fromStdin.out, "\r\n<a/>");
}

TEST(CliXml, ReportsTheFirstErrorWithItsOffsetInUtf16Units)
{
    // In the first case offset 7 is the end of the input. In the second, the start tag takes 3
    // units and the emoji 2, so the element x starts at 5 and the blank after its slash is at 9;
    // counting code points would give 8 and UTF-8 bytes 11. In the third, offset 3 is where the
    // unclosed content begins, and that text is missing from the tree.
    const struct {
        QByteArray input;
        QByteArray out;
        QByteArray err;
    } cases[] = {
        {"<a></b>", "\r\n<a/>", "xml: error 3 at 7: '<a> ... </b>' is not wel-formed.\n"},
        // U+1F600 is two UTF-16 code units.
        {"<r>\xf0\x9f\x98\x80<x / ></r>", "\r\n<r>\r\n\t<x/>\r\n\t\xf0\x9f\x98\x80\r\n</r>",
         "xml: error 1 at 9: Element must be closed.\n"},
        {"<a>text", "\r\n<a/>", "xml: error 2 at 3: a must be closed with </a>\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.constData());
        const auto r = RunCli({u"xml"_qs, u"-"_qs}, c.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(CliXml, ReadsASkinEntryOfAPack)
{
    QTemporaryDir dir;
    CSkinPackWriter writer;
    ASSERT_TRUE(writer.Add(
        CSkinPackStore::Table::Skin, u"Main.xml"_qs,
        CSkinPackWriter::EncodeText(u"<dialog name=\"main\"><button name=\"play\"/></dialog>"_qs)));
    // This entry exists in the pack but in another table, so asking for it below must fail just
    // like a name that is nowhere.
    ASSERT_TRUE(
        writer.Add(CSkinPackStore::Table::Page, u"map.html"_qs, CSkinPackWriter::EncodeText(u"<p/>"_qs)));
    const QString pack = dir.filePath(u"skin.qor"_qs);
    ASSERT_TRUE(writer.Write(pack));

    // The entry was stored as Main.xml, so finding it under this spelling shows that names are
    // compared without regard to case.
    const auto r = RunCli({u"xml"_qs, u"--pack"_qs, pack, u"MAIN.XML"_qs});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "\r\n<dialog name=\"main\" >\r\n\t<button name=\"play\" />\r\n</dialog>");

    for (const QString &name : {u"map.html"_qs, u"none.xml"_qs}) {
        const auto missing = RunCli({u"xml"_qs, u"--pack"_qs, pack, name});
        EXPECT_EQ(missing.status, 1);
        EXPECT_TRUE(missing.out.isEmpty());
        EXPECT_TRUE(missing.err.startsWith("xml: no skin entry"));
    }
    const auto noPack = RunCli({u"xml"_qs, u"--pack"_qs, dir.filePath(u"absent.qor"_qs), u"main.xml"_qs});
    EXPECT_EQ(noPack.status, 1);
    EXPECT_TRUE(noPack.err.startsWith("xml: "));
}

TEST(CliXml, UsageAndUnreadableFiles)
{
    // No file, two files, and a pack without an entry name: all are wrong usage, status 2, unlike
    // the unreadable file below, which gives 1.
    for (const QStringList &args : {QStringList{u"xml"_qs}, QStringList{u"xml"_qs, u"a"_qs, u"b"_qs},
                                    QStringList{u"xml"_qs, u"--pack"_qs, u"p"_qs}}) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.startsWith("xml: ")) << r.err.constData();
        EXPECT_TRUE(r.err.contains("usage: dashplay-cli xml FILE")) << r.err.constData();
    }
    const auto r = RunCli({u"xml"_qs, u"/nonexistent/doc.xml"_qs});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.isEmpty());
    // One line break means one line of error, with no usage text after it.
    EXPECT_EQ(r.err.count('\n'), 1);
}
