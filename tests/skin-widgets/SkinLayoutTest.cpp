// How a resizable skin's elements follow their window: the anchor rule, and
// a loaded window resized with a group, an image, the drag area and a
// stretched background.
#include "SkinTestSupport.h"

#include "skin/loader/CMonitor.h"
#include "skin/loader/SkinAttributes.h"
#include "skin/model/CSkin.h"
#include "skin/model/CSkinLayout.h"

#include <QImage>

#include <optional>

using namespace skin;
using skintest::SkinFolder;
using skintest::TestDialog;

namespace
{

TEST(SkinLayout, AnchorsFollowTheirFrame)
{
    // A frame of 100 x 50 at (10, 20) grown by 30 x 40 and moved by (5, 5).
    const QRect designFrame(10, 20, 100, 50);
    const QRect nowFrame(15, 25, 130, 90);
    const QRect design(30, 30, 20, 10);
    const struct {
        const char *anchor; // nullptr: absent
        QRect expected;
        bool problem;
    } cases[] = {
        {nullptr, QRect(35, 35, 20, 10), false},
        {"left top", QRect(35, 35, 20, 10), false},
        {"right", QRect(65, 35, 20, 10), false},
        {"left right", QRect(35, 35, 50, 10), false},
        {"bottom", QRect(35, 75, 20, 10), false},
        {"top,bottom", QRect(35, 35, 20, 50), false},
        {"left right top bottom", QRect(35, 35, 50, 50), false},
        {"right bottom", QRect(65, 75, 20, 10), false},
        {"centre", QRect(35, 35, 20, 10), true},
    };
    for (const auto &c : cases) {
        const std::optional<QString> value =
            c.anchor ? std::optional<QString>(QString::fromLatin1(c.anchor)) : std::nullopt;
        QString problem;
        const Anchors anchors = ParseAnchors(value ? &*value : nullptr, &problem);
        EXPECT_EQ(CSkinLayout::Follow(design, anchors, designFrame, nowFrame), c.expected)
            << (c.anchor ? c.anchor : "(absent)");
        EXPECT_EQ(!problem.isEmpty(), c.problem) << (c.anchor ? c.anchor : "(absent)");
    }
}

class SkinLayoutLoad : public ::testing::Test
{
protected:
    void SetUp() override { CMonitor::SetOverrideSize(QSize(1000, 800)); }
    void TearDown() override { CMonitor::SetOverrideSize(QSize()); }

    QRect GeometryOf(const char *name) const
    {
        QWidget *control = dialog.GetControl(kKindStatic, QString::fromLatin1(name));
        return control ? control->geometry() : QRect();
    }

    SkinFolder folder;
    TestDialog dialog;
};

TEST_F(SkinLayoutLoad, AResizableWindowPlacesItsElementsForItsSize)
{
    // A 40 x 20 background whose columns 10-19 and rows 5-9 stretch; red
    // before the band, green in it, blue after it.
    QImage back(40, 20, QImage::Format_RGB32);
    back.fill(qRgb(255, 0, 0));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            if (x >= 20 || y >= 10)
                back.setPixel(x, y, qRgb(0, 0, 255));
            else if (x >= 10 && y >= 5)
                back.setPixel(x, y, qRgb(0, 255, 0));
    folder.Save(QStringLiteral("back.bmp"), back);
    dialog.Load(
        QStringLiteral(R"(<skin src="back.bmp" width="40" height="20" resizable="true" stretch="10 5 20 10">
        <area name="drag" anchor="left right" width="40" height="4"/>
        <control name="fixed" type="static" x="1" y="1" width="5" height="5"/>
        <control name="corner" type="static" anchor="right bottom" x="30" y="15" width="5" height="5"/>
        <group anchor="left right top bottom" x="10" y="5" width="10" height="5">
          <control name="inner" type="static" anchor="right" x="12" y="6" width="4" height="2"/>
        </group></skin>)"));
    ASSERT_EQ(dialog.size(), QSize(40, 20));
    EXPECT_EQ(dialog.minimumSize(), QSize(40, 20));
    dialog.show(); // a hidden window hears of its new size only when it shows

    dialog.resize(140, 70);
    EXPECT_EQ(GeometryOf("fixed"), QRect(1, 1, 5, 5));
    EXPECT_EQ(GeometryOf("corner"), QRect(130, 65, 5, 5));
    // The group grew by 100 x 50; its control (at 22, 11) keeps to the group's right.
    EXPECT_EQ(GeometryOf("inner"), QRect(122, 11, 4, 2));
    ASSERT_EQ(dialog.Skin().Model().Groups().size(), 1u);
    EXPECT_EQ(dialog.Skin().Model().Groups().front().rect, QRect(10, 5, 110, 55));
    EXPECT_EQ(dialog.DragRect(), QRect(0, 0, 140, 4));

    const QImage painted = dialog.PaintedBackground();
    ASSERT_EQ(painted.size(), QSize(140, 70));
    EXPECT_EQ(painted.pixel(9, 4), qRgb(255, 0, 0));
    EXPECT_EQ(painted.pixel(110, 50), qRgb(0, 255, 0)); // the band, grown
    EXPECT_EQ(painted.pixel(120, 4), qRgb(0, 0, 255));  // after it, moved
    EXPECT_EQ(painted.pixel(139, 69), qRgb(0, 0, 255));

    // Back to its own size, everything is where the skin put it.
    dialog.resize(40, 20);
    EXPECT_EQ(GeometryOf("corner"), QRect(30, 15, 5, 5));
    EXPECT_EQ(dialog.PaintedBackground().size(), QSize(40, 20));
}

TEST_F(SkinLayoutLoad, AWindowThatDoesNotSayItGrowsKeepsItsElements)
{
    dialog.Load(QStringLiteral(R"(<skin width="40" height="20" stretch="1 1 2 2">
        <control name="corner" type="static" anchor="right bottom" x="30" y="15" width="5" height="5"/>
        </skin>)"));
    dialog.show();
    dialog.resize(140, 70);
    EXPECT_EQ(GeometryOf("corner"), QRect(30, 15, 5, 5));
}

} // namespace
