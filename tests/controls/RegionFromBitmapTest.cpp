/*
 * Checks how an image becomes a region once one transparent colour is dropped, and how the image
 * file behind it is found and read. A parameterised test loads one 8 by 4 fixture for each case
 * and hands the region to a shared helper, which compares it with a single pattern, so the pixel
 * formats must agree on the result. Further tests use a loaded fixture or a small image built in
 * memory to pin down the rectangles, the colour comparison, the role of alpha and the empty
 * results. The last two tests cover the loader alone and write their files into temporary folders.
 */
#include "controls/RegionFromBitmap.h"
#include "controls/BitmapFile.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using controls::LoadBitmapFile;
using controls::RegionFromBitmap;

namespace
{

constexpr QRgb kMagenta = 0xFFFF00FF;

// The opaque pixels ('1') of every fixture RegionFromBitmap_*.bmp, top row
// first. Opaque pixels alternate between two colours, one of them one step
// away from the transparent colour in its own pixel format.
const char *const kPattern[] = {"01100111", "11111111", "00000000", "10101010"};

// The loop looks at the 32 pixels of the pattern alone, so the bounding rectangle is needed to
// catch a region that reaches outside the image. It must be the full 8 by 4, because row 1 is
// opaque in columns 0 to 7 and rows 0 and 3 both hold opaque pixels.
void ExpectPattern(const QRegion &region)
{
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(region.contains(QPoint(x, y)), kPattern[y][x] == '1') << "pixel " << x << "," << y;
    }
    EXPECT_EQ(region.boundingRect(), QRect(0, 0, 8, 4));
}

struct FixtureCase {
    const char *file;
    QRgb transparent;
};

// Cuts the part between the first underscore and the dot out of the file name and adds the index.
// "RegionFromBitmap_16bit565.bmp" at index 3 gives "16bit565_3". Without the index the fixtures
// used for two colours would yield the same name twice, and GoogleTest demands unique names made
// of letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<FixtureCase> &info)
{
    std::string name = QString::fromLatin1(info.param.file)
                           .section(QLatin1Char('_'), 1)
                           .section(QLatin1Char('.'), 0, 0)
                           .toStdString();
    return name + "_" + std::to_string(info.index);
}

class RegionFromBitmapFile : public ::testing::TestWithParam<FixtureCase>
{
};

TEST_P(RegionFromBitmapFile, DropsOnlyTheTransparentColour)
{
    const QImage image = LoadBitmapFile(testsupport::DataPath(QStringLiteral("controls/") + GetParam().file));
    // Stopping here reports a fixture that failed to load as such, not as a row of wrong pixels.
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.size(), QSize(8, 4));
    ExpectPattern(RegionFromBitmap(image, GetParam().transparent));
}

// 250,1,250 has the same 5-6-5 and 5-5-5 form as magenta, so 16-bit bitmaps
// drop the magenta pixels for it too.
INSTANTIATE_TEST_SUITE_P(BitDepths, RegionFromBitmapFile,
                         ::testing::Values(FixtureCase{"RegionFromBitmap_1bit.bmp", kMagenta},
                                           FixtureCase{"RegionFromBitmap_4bit.bmp", kMagenta},
                                           FixtureCase{"RegionFromBitmap_8bit.bmp", kMagenta},
                                           FixtureCase{"RegionFromBitmap_16bit565.bmp", kMagenta},
                                           FixtureCase{"RegionFromBitmap_16bit565.bmp", qRgb(250, 1, 250)},
                                           FixtureCase{"RegionFromBitmap_16bit555.bmp", kMagenta},
                                           FixtureCase{"RegionFromBitmap_16bit555.bmp", qRgb(250, 1, 250)},
                                           FixtureCase{"RegionFromBitmap_24bit.bmp", kMagenta},
                                           FixtureCase{"RegionFromBitmap_32bit.bmp", kMagenta},
                                           // the alpha byte of the colour plays no part
                                           FixtureCase{"RegionFromBitmap_24bit.bmp", 0x00FF00FF}),
                         CaseName);

TEST(RegionFromBitmap, OneRectanglePerRunEndingAtTheRowEnd)
{
    const QImage image =
        LoadBitmapFile(testsupport::DataPath(QStringLiteral("controls/RegionFromBitmap_24bit.bmp")));
    const QRegion region = RegionFromBitmap(image, kMagenta);
    const QRegion firstRow = region.intersected(QRect(0, 0, 8, 1));
    // Row 0 is "01100111": one run covers columns 1 and 2, the other columns 5 to 7. No
    // transparent pixel follows the second run, so the end of the row has to close it. The count
    // is asserted because begin() + 1 below needs a second rectangle.
    ASSERT_EQ(firstRow.rectCount(), 2);
    EXPECT_EQ(*firstRow.begin(), QRect(1, 0, 2, 1));
    EXPECT_EQ(*(firstRow.begin() + 1), QRect(5, 0, 3, 1));
}

TEST(RegionFromBitmap, SixteenBitBmpKeepsItsPixelFormat)
{
    // The 250,1,250 cases depend on the image staying at 16 bits. In 5-6-5 form 250 >> 3 and 255
    // >> 3 are both 31, and 1 >> 2 and 0 >> 2 are both 0, so the colour equals magenta. With eight
    // bits a channel the two differ.
    EXPECT_EQ(LoadBitmapFile(testsupport::DataPath(QStringLiteral("controls/RegionFromBitmap_16bit565.bmp")))
                  .format(),
              QImage::Format_RGB16);
    EXPECT_EQ(LoadBitmapFile(testsupport::DataPath(QStringLiteral("controls/RegionFromBitmap_16bit555.bmp")))
                  .format(),
              QImage::Format_RGB555);
}

TEST(RegionFromBitmap, TwentyFourBitComparesAllEightBits)
{
    const QImage image =
        LoadBitmapFile(testsupport::DataPath(QStringLiteral("controls/RegionFromBitmap_24bit.bmp")));
    // 254,0,255 is one of the opaque colours: it alone is dropped now.
    const QRegion region = RegionFromBitmap(image, qRgb(254, 0, 255));
    // Row 1 is opaque throughout, so columns 0 and 1 hold the two alternating colours and just the
    // second of them matches.
    EXPECT_FALSE(region.contains(QPoint(1, 1)));
    EXPECT_TRUE(region.contains(QPoint(0, 1)));
    EXPECT_TRUE(region.contains(QPoint(0, 0))); // magenta is opaque for this colour
}

TEST(RegionFromBitmap, AlphaZeroIsTransparent)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 255));
    image.setPixel(1, 0, qRgba(10, 20, 30, 0));    // clear pixel
    image.setPixel(2, 0, qRgba(255, 0, 255, 255)); // the colour
    image.setPixel(3, 0, qRgba(10, 20, 30, 40));   // faint but present
    const QRegion region = RegionFromBitmap(image, kMagenta);
    // Alpha is no threshold: the pixel with alpha 40 stays, and the one with alpha 0 goes although
    // its colour is not magenta.
    EXPECT_EQ(region, QRegion(0, 0, 1, 1) + QRegion(3, 0, 1, 1));
    // Premultiplied images are compared by their colour too.
    EXPECT_EQ(RegionFromBitmap(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), kMagenta), region);
}

TEST(RegionFromBitmap, AlphaZeroEverywhereCarriesNoShape)
{
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(10, 20, 30, 0));
    image.setPixel(1, 0, qRgba(255, 0, 255, 0));
    image.setPixel(2, 0, qRgba(1, 2, 3, 0));
    // With alpha 0 in all three pixels, alpha would leave nothing over, so the colour alone
    // decides. Pixel 1 goes because its 255,0,255 matches, even though its alpha byte differs from
    // that of kMagenta.
    EXPECT_EQ(RegionFromBitmap(image, kMagenta), QRegion(0, 0, 1, 1) + QRegion(2, 0, 1, 1));
}

TEST(RegionFromBitmap, EmptyCases)
{
    EXPECT_TRUE(RegionFromBitmap(QImage(), kMagenta).isEmpty());
    QImage all(5, 3, QImage::Format_RGB32);
    all.fill(kMagenta);
    EXPECT_TRUE(RegionFromBitmap(all, kMagenta).isEmpty());
    // Black occurs nowhere in the image, so the same pixels that gave an empty region now give the
    // whole 5 by 3 area.
    EXPECT_EQ(RegionFromBitmap(all, qRgb(0, 0, 0)), QRegion(0, 0, 5, 3));
}

TEST(LoadBitmapFile, FindsANameThatDiffersInCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Skin")));
    ASSERT_TRUE(QFile::copy(testsupport::DataPath(QStringLiteral("controls/RegionFromBitmap_24bit.bmp")),
                            dir.filePath(QStringLiteral("Skin/Play_N.BMP"))));
    // Both the folder and the file name differ in case from what was created, so on a
    // case-sensitive file system a plain open of this path fails.
    EXPECT_EQ(LoadBitmapFile(dir.filePath(QStringLiteral("skin/play_n.bmp"))).size(), QSize(8, 4));
    EXPECT_TRUE(LoadBitmapFile(dir.filePath(QStringLiteral("skin/missing.bmp"))).isNull());
}

TEST(LoadBitmapFile, ContentDecidesTheFormat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.bmp"));
    QImage png(2, 2, QImage::Format_ARGB32);
    png.fill(Qt::red);
    // The format is named because save() would otherwise take it from the suffix and write a real
    // BMP.
    ASSERT_TRUE(png.save(path, "PNG"));
    EXPECT_EQ(LoadBitmapFile(path).size(), QSize(2, 2));
    QFile junk(dir.filePath(QStringLiteral("junk.bmp")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The two letters are the BMP signature, so the loader gets past a check of the first bytes
    // and must still refuse the rest.
    junk.write("BM not really");
    // Closing writes out the buffered bytes before the loader opens the file.
    junk.close();
    EXPECT_TRUE(LoadBitmapFile(junk.fileName()).isNull());
}

} // namespace
