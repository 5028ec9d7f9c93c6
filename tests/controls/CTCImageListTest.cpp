/*
 * Checks how an image list cuts a bitmap strip into cells, turns a mask colour transparent and
 * draws a cell through a QPainter. The tests share one generated strip whose cells differ in grey
 * level, so a pixel read back tells which cell it came from. A list is built first and then
 * queried or drawn; the last test rebuilds a filled list from unusable input.
 */
#include "controls/CTCImageList.h"

#include <QPainter>

#include <gtest/gtest.h>

using controls::CTCImageList;

namespace
{

constexpr QRgb kMask = 0xFFFF00FF;

// A strip of `cells` cells of 4 x 3: cell i is filled with grey level 10 * (i
// + 1), except its top-left pixel, which has the mask colour.
QImage Strip(int cells, int extraColumns = 0)
{
    // Extra columns stay black and make a partial cell: Strip(11, 3) is 47 pixels wide, eleven
    // cells and 3 columns over.
    QImage strip(cells * 4 + extraColumns, 3, QImage::Format_RGB32);
    strip.fill(Qt::black);
    for (int i = 0; i < cells; ++i) {
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                strip.setPixel(i * 4 + x, y, qRgb(10 * (i + 1), 10 * (i + 1), 10 * (i + 1)));
        strip.setPixel(i * 4, 0, kMask);
    }
    return strip;
}

TEST(TCImageList, CutsTheStripIntoCellsWithTheMaskTransparent)
{
    CTCImageList list;
    ASSERT_TRUE(list.BuildFromBitmap(Strip(11, 3), 4, 3, kMask)); // the partial cell is dropped
    ASSERT_EQ(list.GetImageCount(), 11);
    EXPECT_EQ(list.CellSize(), QSize(4, 3));
    for (int i = 0; i < 11; ++i) {
        const QImage cell = list.Image(i);
        EXPECT_EQ(qAlpha(cell.pixel(0, 0)), 0) << i;
        EXPECT_EQ(cell.pixel(1, 0), qRgb(10 * (i + 1), 10 * (i + 1), 10 * (i + 1))) << i;
    }
    EXPECT_TRUE(list.Image(11).isNull());
    EXPECT_TRUE(list.Image(-1).isNull());
}

TEST(TCImageList, DrawLeavesTheTargetUnderTransparentPixels)
{
    CTCImageList list;
    ASSERT_TRUE(list.BuildFromBitmap(Strip(3), 4, 3, kMask));
    QImage target(10, 5, QImage::Format_RGB32);
    target.fill(Qt::white);
    QPainter painter(&target);
    // Cell 2 covers x 5 to 8 and y 1 to 3, so (5, 1) is its masked pixel and (8, 3) its last one,
    // grey 10 * (2 + 1) = 30.
    list.Draw(painter, 2, QPoint(5, 1));
    list.Draw(painter, 7, QPoint(0, 0)); // out of range: nothing
    painter.end();
    EXPECT_EQ(target.pixel(5, 1), qRgb(255, 255, 255));
    EXPECT_EQ(target.pixel(6, 1), qRgb(30, 30, 30));
    EXPECT_EQ(target.pixel(8, 3), qRgb(30, 30, 30));
    EXPECT_EQ(target.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(TCImageList, CellTallerThanTheStripIsTransparentBelow)
{
    CTCImageList list;
    // The strip has rows 0 to 2 only, so rows 3 and 4 of a cell have no source pixels.
    ASSERT_TRUE(list.BuildFromBitmap(Strip(2), 4, 5, kMask));
    EXPECT_EQ(list.Image(1).size(), QSize(4, 5));
    EXPECT_EQ(qAlpha(list.Image(1).pixel(2, 4)), 0);
    EXPECT_EQ(qAlpha(list.Image(1).pixel(2, 2)), 255);
}

TEST(TCImageList, RejectsWhatCannotBeCut)
{
    struct Case {
        const char *what;
        QImage bitmap;
        int width, height;
    };
    const Case cases[] = {
        {"null bitmap", QImage(), 4, 3},
        {"zero width", Strip(2), 0, 3},
        {"negative height", Strip(2), 4, -1},
        {"narrower than a cell", Strip(1), 5, 3},
    };
    for (const Case &c : cases) {
        CTCImageList list;
        // A good build comes first, so that a count of 0 afterwards proves the failed build
        // emptied the list.
        ASSERT_TRUE(list.BuildFromBitmap(Strip(2), 4, 3, kMask));
        EXPECT_FALSE(list.BuildFromBitmap(c.bitmap, c.width, c.height, kMask)) << c.what;
        EXPECT_EQ(list.GetImageCount(), 0) << c.what; // the old cells are gone too
    }
}

} // namespace
