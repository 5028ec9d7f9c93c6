#include "reports/PictureFit.h"

#include <gtest/gtest.h>

using namespace reports;

namespace
{
constexpr double kThreshold = 1.38;
}

TEST(PictureFit, BoxWiderThanThresholdSetsTheHeight)
{
    // 300 x 202 points: 298 / 200 = 1.49 is wider than 1.38.
    const QRectF box(10, 20, 300, 202);
    const QRectF r = FitPicture(box, QSize(1380, 1000), kThreshold);
    EXPECT_DOUBLE_EQ(r.left(), 11);
    EXPECT_DOUBLE_EQ(r.top(), 21);
    EXPECT_DOUBLE_EQ(r.height(), 200);
    EXPECT_DOUBLE_EQ(r.width(), 276);
}

TEST(PictureFit, BoxNarrowerThanThresholdSetsTheWidth)
{
    // 250 / 200 = 1.25; exactly 1.38 also counts as not wider.
    for (const QRectF &box : {QRectF(0, 0, 252, 202), QRectF(0, 0, 278, 202)}) {
        const QRectF r = FitPicture(box, QSize(1380, 1000), kThreshold);
        EXPECT_DOUBLE_EQ(r.width(), box.width() - 2);
        EXPECT_DOUBLE_EQ(r.height(), (box.width() - 2) / 1.38);
        EXPECT_DOUBLE_EQ(r.topLeft().x(), 1);
    }
}

TEST(PictureFit, APictureOfAnotherShapeStaysInsideTheBox)
{
    struct Case {
        const char *what;
        QRectF box;
        QSize pixels;
        QSizeF expected;
    };
    const Case cases[] = {
        // The rule sets the height, but a 16:9 picture would then be 320 wide.
        {"wide picture, wide box", {0, 0, 302, 182}, {1600, 900}, {300, 168.75}},
        // The rule sets the width, but a portrait picture would then be 400 high.
        {"tall picture, narrow box", {0, 0, 202, 202}, {500, 1000}, {100, 200}},
        // The main window of the default skin in the report's own box.
        {"main window, report box", {19.5, 0, 312, 175}, {1280, 720}, {173 * 1280.0 / 720, 173}},
    };
    for (const Case &c : cases) {
        const QRectF r = FitPicture(c.box, c.pixels, kThreshold);
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9) << c.what;
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9) << c.what;
        EXPECT_TRUE(c.box.adjusted(1, 1, -1, -1).contains(r.adjusted(1e-9, 1e-9, -1e-9, -1e-9))) << c.what;
    }
}

TEST(PictureFit, NoRoomOrNoPictureGivesNothing)
{
    EXPECT_TRUE(FitPicture(QRectF(0, 0, 2, 100), QSize(10, 10), kThreshold).isEmpty());
    EXPECT_TRUE(FitPicture(QRectF(0, 0, 100, 1.5), QSize(10, 10), kThreshold).isEmpty());
    EXPECT_TRUE(FitPicture(QRectF(0, 0, 100, 100), QSize(0, 10), kThreshold).isEmpty());
    EXPECT_TRUE(FitPicture(QRectF(), QSize(10, 10), kThreshold).isEmpty());
}
