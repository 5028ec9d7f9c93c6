// The control kinds of the driving-data views and the player as the skin
// loader makes them once registered: every kind of a skin found by kind and
// name, and the settings each of the four takes from its element.
#include "SkinTestSupport.h"

#include "controls/CImgButton.h"
#include "drivingdata/map/CMapCtrl.h"
#include "drivingdata/views/CSpeedCtrl.h"
#include "playback/player/CQorPlayer.h"
#include "skin/loader/CMonitor.h"
#include "skin/loader/CSkinLint.h"
#include "skin/loader/CSkinLoader.h"
#include "skin/model/ControlKind.h"

#include <QRadioButton>

using namespace skin;
using skintest::SkinFolder;
using skintest::TestDialog;

namespace
{

// A fixed monitor for the loader's placements.
class DomainKinds : public ::testing::Test
{
protected:
    // The override is static, so it outlasts a single fixture object. TearDown hands back an
    // invalid QSize, so a test that runs later does not inherit the 1000 by 800 monitor.
    void SetUp() override { CMonitor::SetOverrideSize(QSize(1000, 800)); }
    void TearDown() override { CMonitor::SetOverrideSize(QSize()); }

    // Pictures a skin refers to have to be written here before the dialog loads that skin, which
    // is the order the tests below keep.
    SkinFolder folder;
    TestDialog dialog;
};

// One skin of every kind.
const char kEveryKind[] = R"(<skin width="400" height="300">
  <control name="play"/>
  <control name="mute" type="imgcheckbox"/>
  <control name="path" type="editbox"/>
  <control name="label" type="static">Hello</control>
  <control name="list" type="listctrl"/>
  <control name="speed" type="speed"/>
  <control name="volume" type="slider"/>
  <control name="map" type="map"/>
  <control name="graph" type="graph"/>
  <control name="sheet" type="sheet"/>
  <control name="fast" type="radio">Fast</control>
  <control name="frame" type="groupbox">Video</control>
  <control name="ok" type="button">OK</control>
  <control name="beep" type="checkbox">Beep</control>
  <control name="lang" type="combobox"><list>en</list></control>
  <control name="day" type="date"/>
  <control name="clock" type="time"/>
  <control name="player" type="qorplayer"/>
  <control name="Play" type="button">capital</control>
</skin>)";

TEST_F(DomainKinds, EveryKindIsFoundByKindAndName)
{
    dialog.Load(QString::fromUtf8(kEveryKind));
    // The position in this array is the kind number: "play" is kind 0, "ok" kind 12, "player" kind
    // 17. The order therefore has to follow the kind constants, and a new kind needs a name at its
    // own index, because the loop below runs up to kKindCount.
    const char *names[] = {"play",  "mute", "path",  "label", "list", "speed", "volume", "map",   "graph",
                           "sheet", "fast", "frame", "ok",    "beep", "lang",  "day",    "clock", "player"};
    for (int kind = 0; kind < kKindCount; ++kind) {
        const QString name = QString::fromLatin1(names[kind]);
        QWidget *control = dialog.GetControl(kind, name);
        // Stops the test on a missing control, since the next check dereferences the pointer.
        ASSERT_NE(control, nullptr) << names[kind];
        EXPECT_EQ(control->parentWidget(), &dialog);
        const quint32 number = dialog.GetControlId(kind, name);
        // Kinds that share a container also share its first number, so this is a lower bound for
        // the container and not a check of the kind itself.
        EXPECT_GE(number, FirstControlNumber(ContainerOfKind(kind))) << names[kind];
        // The name does exist in the skin, so a null result here can only come from the kind,
        // which is one past the last valid value. The -1 below tests the other end of the range.
        EXPECT_EQ(dialog.GetControl(kKindCount, name), nullptr);
        EXPECT_EQ(dialog.GetControlId(kKindCount, name), 0u);
        EXPECT_EQ(dialog.GetControl(-1, name), nullptr);
    }
    // Shared name spaces: kind 1 finds the kind-0 button, kind 12 the radio
    // button, kind 16 the date picker; other containers do not.
    EXPECT_EQ(dialog.GetControl(kKindImgCheckBox, QStringLiteral("play")),
              dialog.GetControl(0, QStringLiteral("play")));
    // A dynamic_cast of nullptr gives nullptr, so this one check covers both that "fast" is found
    // under the button kind and that the widget really is a radio button.
    EXPECT_NE(dynamic_cast<QRadioButton *>(dialog.GetControl(kKindButton, QStringLiteral("fast"))), nullptr);
    EXPECT_NE(dialog.GetControl(kKindTime, QStringLiteral("day")), nullptr);
    EXPECT_EQ(dialog.GetControl(kKindEditBox, QStringLiteral("play")), nullptr);
    // Names are case-sensitive.
    EXPECT_NE(dialog.GetControl(kKindButton, QStringLiteral("Play")),
              dialog.GetControl(0, QStringLiteral("play")));
    EXPECT_EQ(dialog.GetControl(kKindEditBox, QStringLiteral("Path")), nullptr);
    EXPECT_NE(dialog.GetControlAs<controls::CImgButton>(kKindImgButton, QStringLiteral("play")), nullptr);
    // The loop above already found "ok" under this kind, so nullptr here means that the widget has
    // another class, not that the name is unknown.
    EXPECT_EQ(dialog.GetControlAs<controls::CImgButton>(kKindButton, QStringLiteral("ok")), nullptr);
}

TEST_F(DomainKinds, MapPageFromThePackOrAUrl)
{
    // Stored as "Map.html" but requested by the skin as "map.HTML": unlike control names, page
    // names have to match without regard to case.
    CSkinPackStore::Instance().Put(CSkinPackStore::Table::Page, QStringLiteral("Map.html"),
                                   std::vector<char16_t>(u"<html>route</html>", u"<html>route</html>" + 18));
    folder.Solid(QStringLiteral("nogps.png"), QSize(8, 8), 0xFF112233);
    dialog.Load(QStringLiteral(R"(<skin width="300" height="100">
        <control name="page" type="map" src="map.HTML" drawline="true" width="100" height="100">
          <image type="nogps" src="nogps.png"/><image type="other" src="nogps.png"/></control>
        <control name="web" type="map" src="https://maps.example.org/x"/>
        <control name="none" type="map" src="nothing.html"/></skin>)"));
    // The cast is unchecked and the callers dereference the result at once, so pass only names of
    // map elements in the skin above.
    auto map = [&](const char *name) {
        return static_cast<drivingdata::CMapCtrl *>(dialog.GetControl(kKindMap, QString::fromLatin1(name)));
    };
    EXPECT_EQ(map("page")->GetPageMode(), drivingdata::CMapCtrl::PageMode::Html);
    EXPECT_EQ(map("page")->PageText(), QStringLiteral("<html>route</html>"));
    EXPECT_TRUE(map("page")->IsDrawLine());
    EXPECT_TRUE(map("page")->HasNoGpsPicture());
    EXPECT_EQ(map("web")->GetPageMode(), drivingdata::CMapCtrl::PageMode::Url);
    // A source that is neither a stored page nor a URL still yields a control, only without a
    // page.
    EXPECT_EQ(map("none")->GetPageMode(), drivingdata::CMapCtrl::PageMode::None);
}

TEST_F(DomainKinds, SpeedGaugeDigitsAndUnits)
{
    folder.Solid(QStringLiteral("digits.png"), QSize(110, 20), 0xFFFFFFFF);
    folder.Solid(QStringLiteral("units.png"), QSize(60, 20), 0xFFFFFFFF);
    dialog.Load(QStringLiteral(R"(<skin width="300" height="100">
        <control name="speed" type="speed" backcolor="#262A31" width="100" height="30">
          <number src="digits.png" width="10" height="20"/><unit src="units.png" width="30" height="20"/>
        </control></skin>)"));
    auto *speed =
        static_cast<drivingdata::CSpeedCtrl *>(dialog.GetControl(kKindSpeed, QStringLiteral("speed")));
    ASSERT_NE(speed, nullptr);
    EXPECT_TRUE(speed->HasDigitPictures());
    // The size comes from the width and height of the number element, not from the picture, which
    // is 110 pixels wide and so holds 11 cells of 10.
    EXPECT_EQ(speed->DigitSize(), QSize(10, 20));
    EXPECT_EQ(speed->UnitSize(), QSize(30, 20));
    EXPECT_EQ(speed->GetBackground(), QColor(0x26, 0x2A, 0x31));
}

// The pictures the views load themselves count against the skin's bound
// too, by the size their headers give, before anything is decoded.
TEST_F(DomainKinds, PicturesTheViewsLoadCountAgainstTheSkinsBound)
{
    folder.Solid(QStringLiteral("digits.png"), QSize(110, 20), 0xFFFFFFFF); // 8800 bytes decoded
    folder.Solid(QStringLiteral("units.png"), QSize(60, 20), 0xFFFFFFFF);   // 4800
    const QString xml = QStringLiteral(R"(<skin width="300" height="100">
        <control name="speed" type="speed" width="100" height="30">
          <number src="digits.png" width="10" height="20"/><unit src="units.png" width="30" height="20"/>
        </control></skin>)");
    // Each picture fits into 10000 bytes alone, but 8800 + 4800 = 13600 does not, so the first is
    // accepted and the second refused.
    CSkinLoader::SetPictureBudget(10000);
    std::vector<CSkinLint::Issue> issues = CSkinLint::Check(xml);
    // Reset before the first ASSERT, which would leave the function and keep the small static
    // budget for later tests. 0 does not forbid pictures: the last check loads the same skin
    // without an issue.
    CSkinLoader::SetPictureBudget(0);
    ASSERT_EQ(issues.size(), 1u);
    // Both amounts are below one megabyte and so appear as 0 MB in the text.
    EXPECT_EQ(issues[0].reason, QStringLiteral("bitmap \"units.png\" cannot be loaded: the skin's pictures "
                                               "would take more than the 0 MB a skin may hold decoded (0 MB "
                                               "before this one)"));
    EXPECT_TRUE(CSkinLint::Check(xml).empty());
}

TEST_F(DomainKinds, PlayerViewsPlacedWithThePlayersAlignment)
{
    dialog.Load(QStringLiteral(R"(<skin width="800" height="600">
        <group x="100" y="50" width="600" height="400">
          <control name="player" type="qorplayer" separate="true" align="right" width="400" height="300" visible="true">
            <view name="front" width="300" height="200" visible="true"/>
            <view name="rear" x="-10" y="5" width="100" height="80"/>
            <view name="third" width="10" height="10"/>
          </control></group></skin>)"));
    auto *player =
        static_cast<playback::CQorPlayer *>(dialog.GetControl(kKindQorPlayer, QStringLiteral("player")));
    ASSERT_NE(player, nullptr);
    // The group's right edge is 100 + 600 = 700, so a right-aligned player 400 wide starts at x =
    // 300. Its y is the group's 50.
    EXPECT_EQ(player->geometry(), QRect(300, 50, 400, 300));
    EXPECT_TRUE(player->IsSeparate());
    // The skin lists three views but the player takes two; "third" is dropped. The indexes used
    // below depend on this count.
    ASSERT_EQ(player->GetViewCount(), 2);
    QRect front, rear;
    ASSERT_TRUE(player->GetViewRect(0, front));
    ASSERT_TRUE(player->GetViewRect(1, rear));
    EXPECT_EQ(front, QRect(700 - 300, 50, 300, 200));
    // The view's own x is added after the alignment: 700 - 100 = 600, then -10 gives 590. Its y is
    // 50 + 5 = 55. Both rectangles are in the dialog's coordinates, not relative to the player.
    EXPECT_EQ(rear, QRect(700 - 100 - 10, 55, 100, 80));
    EXPECT_TRUE(player->IsViewVisible(0));
    // "rear" has no visible attribute, and a view without one starts hidden.
    EXPECT_FALSE(player->IsViewVisible(1));
}

} // namespace
