// What a skin may make the loader read and build: files inside the skin's
// folder only, regular files of a bounded size, and windows and controls of a
// bounded size and number. Every file is made here, around a skin folder.
#include "SkinTestSupport.h"

#include "PipeAndSocketFiles.h"
#include "controls/BitmapFile.h"
#include "skin/loader/CSkinLint.h"
#include "skin/loader/CSkinLoader.h"
#include "skin/model/CSkin.h"
#include "skin/model/ControlKind.h"

#include <QFile>
#include <QtEndian>

using namespace skin;
using skintest::SkinFolder;
using skintest::TestDialog;

namespace
{

// The reasons lint gives for `xml`, one string.
QString Reasons(const QString &xml)
{
    // Issues are joined in the order lint returns them, one per line. An empty string therefore
    // means lint had nothing to report, startsWith looks at the first issue, and count covers them
    // all.
    QStringList reasons;
    for (const CSkinLint::Issue &issue : CSkinLint::Check(xml))
        reasons << issue.reason;
    return reasons.join(u'\n');
}

// A BMP whose header claims `width` x `height` pixels and holds none.
QByteArray BmpHeader(qint32 width, qint32 height)
{
    // 54 bytes are the 14-byte file header and the 40-byte info header. Zero filling leaves the
    // fields not set below, such as the compression, at 0, which means plain uncompressed pixels.
    QByteArray bytes(54, '\0');
    char *p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    // The file size and the offset of the pixel data are both 54, so the pixels would begin
    // exactly where the file ends.
    qToLittleEndian<quint32>(54, p + 2);
    qToLittleEndian<quint32>(54, p + 10);
    // The info header's own size, 40, tells a reader that width and height follow as signed 32-bit
    // numbers at 18 and 22.
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(width, p + 18);
    qToLittleEndian<qint32>(height, p + 22);
    // One plane and 24 bits a pixel need no colour table, so the two headers are complete without
    // one.
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(24, p + 28);
    return bytes;
}

bool Write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A file that does not open is not written to, and a short write counts as failure. The file
    // is closed when the function returns, so a caller can read it at once.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Two separate folders: the skin's, with a good picture in it, and one outside it with an equally
// good picture. Because the outside picture is valid, a refusal of it can only come from where it
// lies.
class SkinFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Checked first, because the path of the outside picture is built from this folder.
        ASSERT_TRUE(outside.isValid());
        folder.Solid(QStringLiteral("ok.png"), QSize(8, 8), 0xFF112233);
        outsidePicture = outside.filePath(QStringLiteral("secret.png"));
        QImage secret(8, 8, QImage::Format_RGB32);
        secret.fill(0xFF445566);
        ASSERT_TRUE(secret.save(outsidePicture));
    }

    SkinFolder folder;
    QTemporaryDir outside;
    QString outsidePicture;
};

TEST_F(SkinFiles, PicturesComeOnlyFromRegularFilesInsideTheSkinFolder)
{
    const QString inFolder = folder.Path(QString());
    // Three links: to a file outside, to a folder outside, and to a file inside. The last must
    // still load, which shows that the target of a link decides and not the link itself.
    ASSERT_TRUE(QFile::link(outsidePicture, folder.Path(QStringLiteral("link.png"))));
    ASSERT_TRUE(QFile::link(outside.path(), folder.Path(QStringLiteral("away"))));
    ASSERT_TRUE(QFile::link(folder.Path(QStringLiteral("ok.png")), folder.Path(QStringLiteral("alias.png"))));
    // Opening a pipe for reading normally waits for a writer, and none ever comes here. Code that
    // opened it before looking at its type would hang this test instead of failing it.
    ASSERT_TRUE(testsupport::MakeFifo(folder.Path(QStringLiteral("pipe.png"))));
    {
        QFile huge(folder.Path(QStringLiteral("huge.png")));
        // One byte over the limit: 64 << 20 is 67108864, so the file has 67108865. The enclosing
        // block closes it before lint looks at it.
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize((64 << 20) + 1)); // sparse
    }
    // Only the width breaks the limit of 16384; 16 rows are fine. With no pixels in the file, the
    // size named in the reason has to come from the header.
    ASSERT_TRUE(Write(folder.Path(QStringLiteral("wide.bmp")), BmpHeader(20000, 16)));
    const QString upward = QDir(inFolder).relativeFilePath(outsidePicture);
    // Makes sure the case below really climbs out of the folder, whatever places the two temporary
    // folders were given.
    ASSERT_TRUE(upward.startsWith(QLatin1String("../")));

    const struct {
        QString source;
        const char *reason; // nullptr: the picture loads
    } cases[] = {
        {QStringLiteral("ok.png"), nullptr},
        {QStringLiteral("OK.PNG"), nullptr},
        {QStringLiteral("alias.png"), nullptr},
        {QStringLiteral("./sub/../ok.png"), nullptr},
        {outsidePicture, "is an absolute path"},
        {QStringLiteral("/dev/zero"), "is an absolute path"},
        // The parser takes a backslash as an escape: "\\" in the text is one.
        {QStringLiteral("\\\\etc\\\\shadow"), "is an absolute path"},
        {upward, "lies outside the skin's folder"},
        {QStringLiteral("..\\\\") + QFileInfo(inFolder).fileName() + QStringLiteral("\\\\ok.png"),
         "lies outside the skin's folder"},
        {QStringLiteral("link.png"), "leads out of the skin's folder through a link"},
        {QStringLiteral("away/secret.png"), "leads out of the skin's folder through a link"},
        {QStringLiteral("pipe.png"), "is a named pipe, not a file"},
        {QStringLiteral("huge.png"), "a picture has at most 67108864"},
        {QStringLiteral("wide.bmp"), "20000 x 16 pixels; at most 16384 a side"},
    };
    // Each source goes through lint and through a real load, so the two must agree on what is
    // refused.
    for (const auto &c : cases) {
        const QString xml =
            QStringLiteral(R"(<skin width="50" height="50"><image name="i" src="%1"/></skin>)").arg(c.source);
        const QString reasons = Reasons(xml);
        if (!c.reason) {
            EXPECT_TRUE(reasons.isEmpty()) << c.source.toStdString() << ": " << reasons.toStdString();
        } else {
            EXPECT_TRUE(reasons.contains(QLatin1String(c.reason)))
                << c.source.toStdString() << ": " << reasons.toStdString();
            // The reason must also be the first one given and must be about the bitmap, not a
            // remark on something else in the skin.
            EXPECT_TRUE(reasons.startsWith(QLatin1String("bitmap \""))) << reasons.toStdString();
        }
        // A new dialog for each case, so that image "i" of an earlier case cannot be found in a
        // later one.
        TestDialog dialog;
        dialog.Load(xml);
        EXPECT_EQ(dialog.Skin().Model().Images().Find(QStringLiteral("i")) != nullptr, c.reason == nullptr)
            << c.source.toStdString();
    }
}

// The pictures of a skin are bounded together, not only one by one: the
// same picture named by many controls is decoded for each of them.
TEST_F(SkinFiles, ASkinsPicturesTogetherAreBounded)
{
    folder.Solid(QStringLiteral("big.png"), QSize(400, 400), 0xFF3D9BFF); // 625 KB decoded
    QString xml = QStringLiteral("<skin width=\"100\" height=\"100\">");
    // Four controls that share one file need 4 x 640000 = 2560000 bytes decoded, since each has
    // its own copy.
    for (int i = 0; i < 4; ++i)
        xml += QStringLiteral(
                   R"(<control name="b%1" x="0" y="0" visible="true"><state src="big.png"/></control>)")
                   .arg(i);
    xml += QStringLiteral("</skin>");
    // 1 MB is 1048576 bytes. The first picture (640000) fits; the second would bring the sum to
    // 1280000 and is refused. The same text is expected three times, with "0 MB before this one",
    // so a refused picture adds nothing to the sum.
    CSkinLoader::SetPictureBudget(qint64(1) << 20);
    const QString reasons = Reasons(xml);
    // The budget is set for the whole loader, not for one skin. 0 brings the usual bound back, and
    // it is done before the checks so that the last one runs under that bound.
    CSkinLoader::SetPictureBudget(0);
    EXPECT_EQ(
        reasons.count(QStringLiteral("bitmap \"big.png\" cannot be loaded: the skin's pictures would take "
                                     "more than the 1 MB a skin may hold decoded (0 MB before this one)")),
        3)
        << reasons.toStdString();
    EXPECT_TRUE(Reasons(xml).isEmpty()) << "within the usual bound";
}

// Qt refuses pictures over 256 MB decoded by itself; a real one of 8200 x
// 8200 pixels (a big map or a photo) is within the skin's bounds.
TEST_F(SkinFiles, ALargeRealPictureWithinTheBoundsLoads)
{
    // 8200 x 8200 x 4 bytes is 268960000, just over 256 MB (268435456), so this picture is past
    // Qt's own limit by a little.
    folder.Solid(QStringLiteral("large.png"), QSize(8200, 8200), 0xFF203040);
    QString why;
    const QImage picture = controls::LoadBitmapFile(folder.Path(QStringLiteral("large.png")), &why);
    EXPECT_EQ(picture.size(), QSize(8200, 8200)) << why.toStdString();
    // The last argument is the most bytes the decoded picture may take. With 100 MB the same file
    // gives a null image, and the reason goes to `why`.
    EXPECT_TRUE(controls::LoadBitmapFile(folder.Path(QStringLiteral("large.png")), &why, 100 << 20).isNull());
    EXPECT_TRUE(why.endsWith(
        QStringLiteral("is a picture of 8200 x 8200 pixels, 256 MB decoded; at most 100 MB may be "
                       "decoded")))
        << why.toStdString();
}

TEST_F(SkinFiles, LinkAreasOpenWebAddressesAndFilesOfTheFolderOnly)
{
    const QString xml = QStringLiteral(R"(<skin width="50" height="50">
        <area name="web" href="https://example.org/help" width="10" height="10"/>
        <area name="help" href="ok.png" width="10" height="10"/>
        <area name="shadow" href="/etc/shadow" width="10" height="10"/>
        <area name="up" href="../../etc/passwd" width="10" height="10"/></skin>)");
    TestDialog dialog;
    dialog.Load(xml);
    CSkinModel &model = dialog.Skin().Model();
    ASSERT_NE(model.GetArea(QStringLiteral("web")), nullptr);
    EXPECT_EQ(model.GetArea(QStringLiteral("web"))->link, QStringLiteral("https://example.org/help"));
    // "ok.png" was put into the folder by SetUp, so this link names a file that exists there.
    EXPECT_TRUE(model.GetArea(QStringLiteral("help"))->hasLink);
    // A refused link does not cost the area itself: it is still made and found, only without a
    // link.
    EXPECT_FALSE(model.GetArea(QStringLiteral("shadow"))->hasLink);
    EXPECT_FALSE(model.GetArea(QStringLiteral("up"))->hasLink);
    const QString reasons = Reasons(xml);
    EXPECT_EQ(reasons.count(QLatin1String("the link is not followed")), 2) << reasons.toStdString();
}

// A window or control larger than the screen can ever be is refused before
// anything is made for it, and lint names the element.
TEST_F(SkinFiles, WindowsAndControlsOfMoreThan16384PixelsAreRefused)
{
    // "tall" is one pixel over the limit and "fits" is exactly on it, so both sides of the bound
    // are tested.
    const QString xml = QStringLiteral(R"(<skin width="99999999" height="100">
        <control name="wide" type="static" width="99999999" height="10" visible="true">x</control>
        <control name="tall" type="editbox" width="10" height="16385" visible="true"/>
        <control name="fits" type="static" width="16384" height="10" visible="true">y</control></skin>)");
    TestDialog dialog;
    dialog.Load(xml);
    EXPECT_LE(dialog.width(), CSkinLoader::kMaxSide);
    EXPECT_EQ(dialog.GetControl(kKindStatic, QStringLiteral("wide")), nullptr);
    EXPECT_EQ(dialog.GetControl(kKindEditBox, QStringLiteral("tall")), nullptr);
    EXPECT_NE(dialog.GetControl(kKindStatic, QStringLiteral("fits")), nullptr);
    const std::vector<CSkinLint::Issue> issues = CSkinLint::Check(xml);
    // One issue for the window and one for each refused control, in the order of the text; "fits"
    // gives none. The count is asserted because the lines below index into the list.
    ASSERT_EQ(issues.size(), 3u) << Reasons(xml).toStdString();
    EXPECT_TRUE(
        issues[0].reason.startsWith(QLatin1String("<skin> is 99999999 x 100 pixels, more than 16384")))
        << issues[0].reason.toStdString();
    EXPECT_TRUE(issues[1].reason.contains(QLatin1String("<control> is 99999999 x 10 pixels")));
    EXPECT_TRUE(issues[1].reason.endsWith(QLatin1String("the control \"wide\" is not made")));
    EXPECT_TRUE(issues[2].reason.contains(QLatin1String("10 x 16385 pixels")));
    // The offset counts characters in the XML text and points at the start of the element's tag.
    EXPECT_TRUE(QStringView(xml).mid(issues[1].offset).startsWith(u"<control name=\"wide\""));
}

TEST_F(SkinFiles, ASkinMakesAtMost4096Controls)
{
    // Three too many: with the limit at 4096 the names run from c0 to c4098, and c4096, c4097 and
    // c4098 are refused.
    constexpr int kGiven = CSkinLoader::kMaxControls + 3;
    QString xml =
        QStringLiteral(R"(<skin width="100" height="100"><control name="c0" type="static">0</control>)");
    // Odd numbers are statics and even ones image check boxes. c4095 and c4097, looked up below,
    // are both odd and so both statics, one on each side of the limit.
    for (int i = 1; i < kGiven; ++i)
        xml += QStringLiteral(R"(<control name="c%1" type="%2" width="4" height="4"/>)")
                   .arg(i)
                   .arg(i % 2 ? QStringLiteral("static") : QStringLiteral("imgcheckbox"));
    // A control loaded again under its name is no new control.
    xml += QStringLiteral(R"(<control name="c0" type="static">again</control></skin>)");
    TestDialog dialog;
    dialog.Load(xml);
    // The second "c0" comes when the skin is already full, and still neither raises the count nor
    // is refused as excess.
    EXPECT_EQ(dialog.Skin().Model().ControlCount(), CSkinLoader::kMaxControls);
    EXPECT_NE(dialog.GetControl(kKindStatic, QStringLiteral("c4095")), nullptr);
    EXPECT_EQ(dialog.GetControl(kKindStatic, QStringLiteral("c4097")), nullptr);
    // The excess and nothing of its attributes, then the second "c0".
    const std::vector<CSkinLint::Issue> issues = CSkinLint::Check(xml);
    ASSERT_EQ(issues.size(), 4u) << Reasons(xml).toStdString();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(issues[i].reason.startsWith(QLatin1String("a skin makes at most 4096 controls")))
            << issues[i].reason.toStdString();
    EXPECT_TRUE(issues[3].reason.contains(QLatin1String("named \"c0\": both are one control")))
        << issues[3].reason.toStdString();
    // The first issue points at the first control over the limit, not at the end of the skin or at
    // its root.
    EXPECT_TRUE(QStringView(xml).mid(issues.front().offset).startsWith(u"<control name=\"c4096\""));
}

} // namespace
