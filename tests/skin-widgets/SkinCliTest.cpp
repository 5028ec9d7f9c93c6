// dashplay-cli skin render and skin lint, run as a program on a pack written
// here with pictures beside it.
#include "SkinTestSupport.h"

#include "TestSupport.h"
#include "skin/CSkinPackWriter.h"
#include "skin/loader/CSkinLint.h"

#include <QImage>

#include <unistd.h>

using testsupport::RunCli;

namespace
{

// Opaque magenta in ARGB order, the same colour that kClean names as transcolor="#FF00FF". SetUp
// paints the frame of the background with it, so the two must stay equal or the frame would be
// drawn instead of cut away.
constexpr QRgb kMagenta = 0xFFFF00FF;

// A pack of skin documents in a folder that also holds their pictures.
class SkinCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A 120 x 80 background with a magenta frame 10 pixels thick around a dark fill. The pixel
        // checks of the render test depend on these numbers.
        folder.Framed(QStringLiteral("art/back.png"), QSize(120, 80), 0xFF203040, kMagenta, 10);
        folder.Solid(QStringLiteral("art/icon.png"), QSize(20, 20), 0xFF3D9BFF);
    }

    QString Pack(const std::vector<std::pair<QString, QString>> &documents)
    {
        // Only the documents go into the pack. The pictures stay loose files, so whatever a
        // document names in src must be found in the folder that holds the pack.
        CSkinPackWriter writer;
        for (const auto &[name, text] : documents)
            EXPECT_TRUE(writer.Add(CSkinPackStore::Table::Skin, name, CSkinPackWriter::EncodeText(text)));
        // The file name is fixed, so a second call in one test would write to the same path. The
        // pack lies at the top of the folder, which makes "art/back.png" resolve beside it.
        const QString path = folder.Path(QStringLiteral("test.qor"));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return the path. After a failed write the test goes on and fails at its later checks
        // too.
        EXPECT_TRUE(writer.Write(path)) << writer.ErrorString().toStdString();
        return path;
    }

    skintest::SkinFolder folder;
};

// A skin the lint must find nothing in. It gives no width or height, so the window takes the 120 x
// 80 of its background. The radio buttons come as a pair because a single one in its group is
// itself a finding, as the faulty skin shows.
const char kClean[] = R"(<skin src="art/back.png" transcolor="#FF00FF">
  <area name="drag" width="120" height="20"/>
  <text name="title">Clean</text>
  <control name="play" x="50" y="30" visible="true"><state src="art/icon.png"/></control>
  <control name="a" type="radio" x="20" y="55" width="40" height="16" visible="true">A</control>
  <control name="b" type="radio" x="60" y="55" width="40" height="16" visible="true">B</control>
</skin>)";

TEST_F(SkinCli, RenderWritesTheWindowWithTransparentPixelsOutsideItsShape)
{
    const QString pack = Pack({{QStringLiteral("clean.xml"), QString::fromUtf8(kClean)}});
    // The picture is written into the temporary folder too, under a name no other file there uses,
    // so finding it proves that this run made it.
    const QString out = folder.Path(QStringLiteral("clean.png"));
    // The document is stored as "clean.xml" and asked for as "CLEAN.xml": the lookup of a document
    // must ignore case.
    const auto result =
        RunCli({QStringLiteral("skin"), QStringLiteral("render"), pack, QStringLiteral("CLEAN.xml"), out});
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    const QImage picture(out);
    // Fatal on purpose: if the file were absent or of another size, the pixel reads below would
    // fall outside the picture.
    ASSERT_EQ(picture.size(), QSize(120, 80));
    EXPECT_TRUE(picture.hasAlphaChannel());
    // Point (3, 3) lies in the 10 pixel magenta frame and must come out transparent. Point (15,
    // 15) is past the frame and shows the fill. Point (55, 35) is 5 pixels into the 20 x 20 icon
    // placed at (50, 30).
    EXPECT_EQ(qAlpha(picture.pixel(3, 3)), 0);
    EXPECT_EQ(picture.pixel(15, 15), 0xFF203040u);
    EXPECT_EQ(picture.pixel(55, 35), 0xFF3D9BFFu) << "the button from the folder beside the pack";
}

TEST_F(SkinCli, RenderFailures)
{
    const QString pack =
        Pack({{QStringLiteral("empty.xml"), QStringLiteral("<skin/>")},
              {QStringLiteral("huge.xml"), QStringLiteral(R"(<skin width="99999999" height="100"/>)")}});
    const QString out = folder.Path(QStringLiteral("x.png"));
    // Status 1 stands for a pack or document that cannot be rendered, status 2 for a command line
    // that is not understood. Each row holds only the arguments after "skin", which the loop puts
    // in front.
    const struct {
        QStringList args;
        int status;
        const char *message;
    } cases[] = {
        {{QStringLiteral("render"), pack, QStringLiteral("none.xml"), out},
         1,
         "no skin document \"none.xml\""},
        {{QStringLiteral("render"), pack, QStringLiteral("empty.xml"), out}, 1, "is empty"},
        // Refused, not allocated: the window takes the size of its (missing) background.
        {{QStringLiteral("render"), pack, QStringLiteral("huge.xml"), out}, 1, "is empty"},
        {{QStringLiteral("render"), folder.Path(QStringLiteral("missing.qor")), QStringLiteral("a"), out},
         1,
         "cannot read"},
        {{QStringLiteral("render"), pack}, 2, "usage"},
        {{QStringLiteral("render"), pack, QStringLiteral("empty.xml"), out, QStringLiteral("--screen"),
          QStringLiteral("big")},
         2,
         "usage"},
        {{QStringLiteral("paint")}, 2, "usage"},
    };
    for (const auto &c : cases) {
        const auto result = RunCli(QStringList{QStringLiteral("skin")} + c.args);
        EXPECT_EQ(result.status, c.status) << c.message;
        EXPECT_TRUE(result.err.contains(c.message)) << result.err.toStdString();
        // Exactly one newline also rules out a long help text: even the usage message has to fit
        // on one line.
        EXPECT_EQ(result.err.count('\n'), 1) << "one line: " << result.err.toStdString();
    }
}

TEST_F(SkinCli, LintIsQuietOnACleanSkin)
{
    const QString pack = Pack({{QStringLiteral("clean.xml"), QString::fromUtf8(kClean)}});
    // No document is named, so the lint goes through the whole pack. A clean result means status 0
    // with nothing on either stream, which lets a script rely on the status alone.
    const auto result = RunCli({QStringLiteral("skin"), QStringLiteral("lint"), pack});
    EXPECT_EQ(result.status, 0) << result.out.toStdString();
    EXPECT_TRUE(result.out.isEmpty());
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
}

// Each line of the faulty skin holds one fault; the lint names each.
const char kFaulty[] = R"(<skin width="200" height="100" widht="5">
<control name="play" visible="ture"><state src="art/nothing.png"/></control>
<control name="play" type="imgcheckbox"/>
<control name="alone" type="radio" align="centre"/>
<control name="x" type="static" width="50%" fontsize="3">label</control>
<controll name="typo"/>
<control name="combo" type="combo"/>
<font height="-12"/><font height="-20"/>
</skin>)";

TEST_F(SkinCli, LintNamesEachFaultWithItsOffset)
{
    // Kept as a QString because the reported offsets are used below as positions in this very
    // text.
    const QString faulty = QString::fromUtf8(kFaulty);
    // The clean document is packed beside the faulty one for the last check of this test: linting
    // the whole pack must then add no line to what the faulty document gives.
    const QString pack = Pack(
        {{QStringLiteral("faulty.xml"), faulty}, {QStringLiteral("clean.xml"), QString::fromUtf8(kClean)}});
    const auto result =
        RunCli({QStringLiteral("skin"), QStringLiteral("lint"), pack, QStringLiteral("faulty.xml")});
    EXPECT_EQ(result.status, 1);
    EXPECT_TRUE(result.err.isEmpty()) << result.err.toStdString();
    // Findings are results and go to the standard output, one a line. The error stream stays empty
    // even though the status is 1.
    const QStringList lines = QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts);
    // What each finding says, and where: the text that its offset points at.
    const struct {
        // The findings are compared by index, so this table has to follow the order in which the
        // lint prints them. One element can give two: the radio button "alone" is reported first
        // for its group, at the start of its tag, and then for its align word, at that attribute.
        const char *reason;
        const char *at;
    } expected[] = {
        {"unknown attribute \"widht\"", "widht="},
        {"\"ture\" is neither true nor false", "visible=\"ture\""},
        {"bitmap \"art/nothing.png\" cannot be loaded", "src=\"art/nothing.png\""},
        {"a second image button control named \"play\"", "name=\"play\" type"},
        {"a radio button alone in its group", "<control name=\"alone\""},
        {"\"centre\" is not an alignment word", "align=\"centre\""},
        {"the whole parent extent", "width=\"50%\""},
        {"unknown attribute \"fontsize\"", "fontsize"},
        {"unknown element <controll>", "<controll"},
        {"unknown control type \"combo\"", "type=\"combo\""},
        {"only the first <font> is used", "<font height=\"-20\""},
    };
    // Fatal because the loop indexes both lists with the same number, and a missing line would be
    // read past the end.
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(std::size(expected))) << result.out.toStdString();
    for (size_t i = 0; i < std::size(expected); ++i) {
        const QString &line = lines[static_cast<qsizetype>(i)];
        EXPECT_TRUE(line.startsWith(QLatin1String("faulty.xml:"))) << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String(expected[i].reason))) << line.toStdString();
        // A line reads "faulty.xml:offset:...", so the second field is the offset. Text that is no
        // number converts to 0, where the document starts with "<skin". No entry of the table
        // begins like that, so a malformed offset fails the check below.
        const qsizetype offset = line.section(u':', 1, 1).toLongLong();
        EXPECT_TRUE(faulty.mid(offset).startsWith(QLatin1String(expected[i].at)))
            << line.toStdString() << " points at: " << faulty.mid(offset, 20).toStdString();
    }
    // Without a name every document of the pack is linted.
    const auto all = RunCli({QStringLiteral("skin"), QStringLiteral("lint"), pack});
    EXPECT_EQ(all.status, 1);
    // One newline for each finding, and the same number as before, shows that the clean document
    // added nothing.
    EXPECT_EQ(all.out.count('\n'), lines.size());
}

// As root the web engine cannot start with its sandbox, and would end the
// program without a word: a document with a map is refused in one line, one
// without is read as ever.
TEST_F(SkinCli, AMapDocumentIsRefusedInOneLineWhereTheWebEngineCannotStart)
{
    // Only root meets the refusal, so for other users there is nothing to test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the web engine starts for this user";
    // qgetenv gives a null array for a variable that is not set and an empty one for a variable
    // set to nothing. The isNull check at the end needs this difference to put the environment
    // back as it was.
    const QByteArray sandbox = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // The program inherits this environment. With the variable still set, the sandbox would be off
    // and the refusal under test would not come, so it has to go before the first run.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // The map sits inside a group, so it is found only by a search that goes deeper than the
    // direct children of <skin>.
    const QString withMap = QStringLiteral(R"(<skin width="200" height="100">
  <group x="0" y="0" width="200" height="100">
    <control name="trace_map" type="map" x="0" y="0" width="200" height="100" visible="true"/>
  </group>
</skin>)");
    const QString pack = Pack(
        {{QStringLiteral("map.xml"), withMap}, {QStringLiteral("clean.xml"), QString::fromUtf8(kClean)}});
    const QString out = folder.Path(QStringLiteral("map.png"));
    // The first row names no document: one map anywhere in the pack is enough to refuse the whole
    // lint, although clean.xml is there as well.
    const struct {
        QStringList args;
        const char *command;
    } cases[] = {
        {{QStringLiteral("lint"), pack}, "skin lint: "},
        {{QStringLiteral("lint"), pack, QStringLiteral("map.xml")}, "skin lint: "},
        {{QStringLiteral("render"), pack, QStringLiteral("map.xml"), out}, "skin render: "},
    };
    for (const auto &c : cases) {
        const auto result = RunCli(QStringList{QStringLiteral("skin")} + c.args);
        EXPECT_EQ(result.status, 1) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(result.err.startsWith(c.command)) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("QTWEBENGINE_DISABLE_SANDBOX=1")) << result.err.toStdString();
        EXPECT_EQ(result.err.count('\n'), 1) << "one line: " << result.err.toStdString();
        // The refusal comes before any result is printed, so a reader of the standard output never
        // sees half a report.
        EXPECT_TRUE(result.out.isEmpty()) << result.out.toStdString();
    }
    // The same pack, but only the document without a map is named, so the map beside it must not
    // matter.
    const auto clean =
        RunCli({QStringLiteral("skin"), QStringLiteral("lint"), pack, QStringLiteral("clean.xml")});
    EXPECT_EQ(clean.status, 0) << clean.err.toStdString();
    EXPECT_TRUE(clean.err.isEmpty()) << clean.err.toStdString();
    // Later tests in this process see the same environment. The checks above are all EXPECT, since
    // an ASSERT would return early and leave the variable unset.
    if (!sandbox.isNull())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox);
}

TEST(SkinLint, ElementOffsetsSkipCommentsEndTagsAndQuotedBrackets)
{
    // The declaration takes 21 characters and the comment 13, so <a starts at 34. The bracket in
    // "1>2" does not end its tag, which puts <b/> at 45. The CDATA section and </a> are passed
    // over, and <c follows at 69. Three elements are left, none of them called "no".
    const QString text =
        QStringLiteral(R"(<?xml version="1.0"?><!-- <no> --><a x="1>2"><b/><![CDATA[<no>]]></a><c y='<'/>)");
    const std::vector<qsizetype> offsets = skin::CSkinLint::ElementOffsets(text);
    ASSERT_EQ(offsets.size(), 3u);
    EXPECT_TRUE(text.mid(offsets[0]).startsWith(QLatin1String("<a ")));
    EXPECT_TRUE(text.mid(offsets[1]).startsWith(QLatin1String("<b/>")));
    EXPECT_TRUE(text.mid(offsets[2]).startsWith(QLatin1String("<c ")));
}

TEST(SkinLint, AParseErrorIsReportedWhereItIs)
{
    // The element <text> is closed by </txt>, a mismatch in the middle of the document.
    const QString text = QStringLiteral("<skin width=\"10\" height=\"10\"><text name=\"a\">x</txt></skin>");
    const std::vector<skin::CSkinLint::Issue> issues = skin::CSkinLint::Check(text);
    // Fatal because front() on an empty vector is undefined.
    ASSERT_FALSE(issues.empty());
    EXPECT_TRUE(issues.front().reason.startsWith(QLatin1String("parse error")))
        << issues.front().reason.toStdString();
    // An offset of 0 would only mean the start of the document, so a larger one shows that the
    // place of the error was carried over.
    EXPECT_GT(issues.front().offset, 0);
}

} // namespace
