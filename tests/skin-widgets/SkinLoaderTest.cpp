// The skin loader: placement, pictures, groups, each kind's settings, sheet
// pages and the font, on small skins written here with generated bitmaps.
#include "SkinTestSupport.h"

#include "controls/CBitmapSlider.h"
#include "controls/CEditEx.h"
#include "controls/CImgButton.h"
#include "controls/CSheetCtrlEx.h"
#include "controls/CSkinListCtrl.h"
#include "skin/dialogs/CSkinPropPage.h"
#include "skin/loader/CControlKindTable.h"
#include "skin/loader/CControlRequest.h"
#include "skin/loader/CMonitor.h"
#include "skin/loader/CSkinLint.h"
#include "skin/model/ControlKind.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFontInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimeEdit>

using namespace skin;
using skintest::SkinFolder;
using skintest::TestDialog;

namespace
{

// The frame colour of the generated pictures. Without the alpha byte it is the #FF00FF that the
// skins below give as transcolor.
constexpr QRgb kMagenta = 0xFFFF00FF;

// A fixed monitor for every test of this file.
class SkinLoader : public ::testing::Test
{
protected:
    // Root controls are placed against the monitor, so a fixed 1000 x 800 makes the expected
    // rectangles independent of the machine.
    void SetUp() override { CMonitor::SetOverrideSize(QSize(1000, 800)); }
    // The override is static and would outlive the test; an empty size takes it off again.
    void TearDown() override { CMonitor::SetOverrideSize(QSize()); }

    QRect GeometryOf(int kind, const char *name) const
    {
        // A control that is missing gives an empty rectangle, so the comparison fails with a
        // readable message instead of a crash on null.
        QWidget *control = dialog.GetControl(kind, QString::fromLatin1(name));
        return control ? control->geometry() : QRect();
    }

    SkinFolder folder;
    // Declared after the folder, so the dialog is destroyed first, while the skin's files still
    // exist.
    TestDialog dialog;
};

TEST_F(SkinLoader, PlacementAgainstTheMonitorAtTheRootAndTheGroupInsideGroups)
{
    dialog.Load(QStringLiteral(R"(<skin width="300" height="200">
        <control name="right" type="static" align="right" x="-5" width="40" height="10"/>
        <control name="centre" type="static" align="center middle" width="100" height="50"/>
        <control name="bottom" type="static" align="bottom" y="-2" width="10" height="20"/>
        <control name="wide" type="static" width="50%" height="10"/>
        <control name="short" type="static" width="-10" height="-790"/>
        <group x="100" y="100" width="200" height="80">
          <control name="inner" type="static" x="3" y="4" width="-10" height="50%"/>
          <group align="right bottom" width="50" height="20">
            <control name="nested" type="static" align="right" width="10" height="5"/>
          </group>
        </group></skin>)"));
    // The frame of a root control is the 1000 x 800 monitor, not the 300 x 200 window. x and y are
    // then added to the aligned place, so a negative x moves a right-aligned control inwards.
    EXPECT_EQ(GeometryOf(kKindStatic, "right"), QRect(1000 - 40 - 5, 0, 40, 10));
    // (1000 - 100) / 2 = 450 and (800 - 50) / 2 = 375.
    EXPECT_EQ(GeometryOf(kKindStatic, "centre"), QRect(450, 375, 100, 50));
    EXPECT_EQ(GeometryOf(kKindStatic, "bottom"), QRect(0, 800 - 20 - 2, 10, 20));
    // A width of 50% comes out here as the monitor's full 1000, and the 50% height of "inner"
    // below as its group's full 80.
    EXPECT_EQ(GeometryOf(kKindStatic, "wide"), QRect(0, 0, 1000, 10));
    // A negative size is taken off the side of the frame: 1000 - 10 = 990 and 800 - 790 = 10.
    EXPECT_EQ(GeometryOf(kKindStatic, "short"), QRect(0, 0, 990, 10));
    // Inside a group, the group is the frame: 100 + 3, 100 + 4, and a width of 200 - 10 = 190.
    EXPECT_EQ(GeometryOf(kKindStatic, "inner"), QRect(103, 104, 190, 80));
    // The inner group is (250, 160, 50, 20); its control is right-aligned in it.
    EXPECT_EQ(GeometryOf(kKindStatic, "nested"), QRect(290, 160, 10, 5));
    EXPECT_EQ(dialog.size(), QSize(300, 200));
}

TEST_F(SkinLoader, ControlsAreHiddenUnlessVisible)
{
    dialog.Load(QStringLiteral(R"(<skin width="100" height="100">
        <control name="a" type="button"/><control name="b" type="button" visible="TRUE"/>
        <control name="c" type="button" visible="yes"/></skin>)"));
    // isHidden is asked and not isVisible, because the dialog is never shown and isVisible would
    // be false for all three. The attribute is compared without regard to case, and "yes" does not
    // count as true.
    EXPECT_TRUE(dialog.GetControl(kKindButton, QStringLiteral("a"))->isHidden());
    EXPECT_FALSE(dialog.GetControl(kKindButton, QStringLiteral("b"))->isHidden());
    EXPECT_TRUE(dialog.GetControl(kKindButton, QStringLiteral("c"))->isHidden());
}

TEST_F(SkinLoader, RootSizeFromTheBackgroundWhenAutosizedOrSizeless)
{
    folder.Solid(QStringLiteral("Back.BMP"), QSize(64, 48), 0xFF102030);
    SkinWindowInfo info;
    // The height is missing, so the root counts as sizeless: the given width of 10 is dropped as
    // well and both sides come from the bitmap. x is kept.
    ASSERT_TRUE(
        dialog.LoadSkinText(QStringLiteral(R"(<skin src="back.bmp" x="3" width="10"/>)"), info, true));
    EXPECT_EQ(info.rect, QRect(3, 0, 64, 48));
    EXPECT_EQ(dialog.size(), QSize(64, 48));
    EXPECT_EQ(dialog.Background().size(), QSize(64, 48)); // found whatever the case of its name
    // Here both sides are given, and autosize still puts the bitmap's size in their place.
    ASSERT_TRUE(dialog.LoadSkinText(
        QStringLiteral(R"(<skin src="back.bmp" width="10" height="20" autosize="true"/>)"), info, true));
    EXPECT_EQ(info.rect.size(), QSize(64, 48));
    // A missing background does not fail the load. There is just no bitmap to take a size from, so
    // the window gets 0 x 0.
    ASSERT_TRUE(dialog.LoadSkinText(QStringLiteral(R"(<skin src="missing.bmp"/>)"), info, true));
    EXPECT_EQ(info.rect.size(), QSize(0, 0));
    // An empty transcolor still switches transparency on, with magenta as the colour. Colours are
    // kept as 0xRRGGBB without an alpha byte.
    ASSERT_TRUE(dialog.LoadSkinText(
        QStringLiteral(R"(<skin transcolor="" backcolor="#010203" width="5" height="5"/>)"), info, true));
    EXPECT_TRUE(info.hasTransparentColour);
    EXPECT_EQ(info.transparentColour, 0xFF00FFu);
    EXPECT_TRUE(info.hasBackgroundColour);
    EXPECT_EQ(info.backgroundColour, 0x010203u);
}

TEST_F(SkinLoader, ImagesTakeTheBitmapSizeAndLeaveTheTransparentColourOut)
{
    // A green middle with a magenta frame two pixels wide, so a corner pixel shows whether the
    // transparent colour was left out.
    folder.Framed(QStringLiteral("img/frame.png"), QSize(20, 10), 0xFF00FF00, kMagenta, 2);
    // The two backslashes in "auto" are an escape for one, which is taken as a folder separator:
    // the image is found in img.
    dialog.Load(QStringLiteral(R"(<skin width="100" height="60" backcolor="#0000FF">
        <image name="auto" src="img\\frame.png" x="10" y="10" width="50" height="40" autosize="true" visible="true" transcolor="#FF00FF"/>
        <image name="zero" src="img/frame.png" x="40" y="10" height="30" visible="true"/>
        <image name="hidden" src="img/frame.png" x="70" y="40" width="20" height="10"/>
        <image name="missing" src="none.png" visible="true"/></skin>)"));
    const auto *image = static_cast<CSkinImage *>(dialog.GetItem(kItemImage, QStringLiteral("auto")));
    ASSERT_NE(image, nullptr);
    // autosize puts the bitmap's 20 x 10 in place of the given 50 x 40.
    EXPECT_EQ(image->rect, QRect(10, 10, 20, 10));
    // Only a height is given. As with the root, one missing side makes both come from the bitmap,
    // so the 30 is not used.
    EXPECT_EQ(static_cast<CSkinImage *>(dialog.GetItem(kItemImage, QStringLiteral("zero")))->rect,
              QRect(40, 10, 20, 10));
    EXPECT_EQ(dialog.GetItem(kItemImage, QStringLiteral("missing")), nullptr);

    // grab paints the dialog into a picture although it was never shown.
    const QImage shot = dialog.grab().toImage();
    EXPECT_EQ(shot.pixel(10, 10), 0xFF0000FFu) << "transparent frame shows the background colour";
    // Five pixels into the image, and so past the two-pixel frame.
    EXPECT_EQ(shot.pixel(15, 15), 0xFF00FF00u);
    EXPECT_EQ(shot.pixel(40, 10), kMagenta) << "without transcolor the frame is drawn";
    EXPECT_EQ(shot.pixel(75, 45), 0xFF0000FFu) << "not visible";
}

TEST_F(SkinLoader, BackgroundColourOverTheBitmapThenGroupsThenImages)
{
    folder.Solid(QStringLiteral("back.bmp"), QSize(100, 100), 0xFFFF0000);
    folder.Solid(QStringLiteral("centre.bmp"), QSize(10, 6), 0xFFFFFF00);
    folder.Solid(QStringLiteral("dot.bmp"), QSize(4, 4), 0xFFFFFFFF);
    // The root has no size and takes the 100 x 100 of its bitmap. The image stands before the
    // groups in the text and must still end up above them, so the painting order goes by kind and
    // not by place in the skin.
    dialog.Load(QStringLiteral(R"(<skin src="back.bmp" backcolor="#000080">
        <image name="dot" src="dot.bmp" x="42" y="42" visible="true"/>
        <group x="20" y="20" width="61" height="41" backcolor="#008000" src="centre.bmp"/>
        <group x="0" y="90" width="10" height="10" backcolor=""/></skin>)"));
    const QImage shot = dialog.grab().toImage();
    shot.save(QStringLiteral("/tmp/skin-loader-layers.png"));
    // The background bitmap is red; the background colour covers it completely at this point.
    EXPECT_EQ(shot.pixel(5, 5), 0xFF000080u);
    EXPECT_EQ(shot.pixel(21, 21), 0xFF008000u);
    // 61 - 10 = 51, halved 25: the bitmap's left edge at 45; 41 - 6 = 35 -> 17.
    EXPECT_EQ(shot.pixel(45, 37), 0xFFFFFF00u);
    // One pixel left of the centred bitmap is still the group's colour, which fixes the rounding
    // of the halved 51 downwards.
    EXPECT_EQ(shot.pixel(44, 37), 0xFF008000u);
    EXPECT_EQ(shot.pixel(43, 43), 0xFFFFFFFFu) << "images go over the groups";
    // The point lies inside the group at 0, 90, where the window's own colour still shows.
    EXPECT_EQ(shot.pixel(5, 95), 0xFF000080u) << "an empty backcolor fills no group";
}

// A checked radio button and check box show the skin's accent in their
// mark; unchecked ones do not.
TEST_F(SkinLoader, CheckedMarksTakeTheAccentColour)
{
    // Nothing here says "checked". r1 is checked as the first radio button of its group, and c1 as
    // the first check box after a control of another kind.
    dialog.Load(QStringLiteral(R"(<skin width="200" height="100">
        <control name="r1" type="radio" width="80" height="20">On</control>
        <control name="r2" type="radio" y="30" width="80" height="20">Off</control>
        <control name="c1" type="checkbox" y="60" width="80" height="20">Show</control></skin>)"));
    // Counts the pixels that are exactly the accent colour in the left 24 columns, where the mark
    // is drawn. Blended edge pixels do not count, so the checks below ask for more than 20 and not
    // for an exact number.
    const auto accentPixels = [](QWidget *control) {
        const QImage image = control->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < 24 && x < image.width(); ++x)
                n += QColor(image.pixel(x, y)) == QColor(0x3D, 0x9B, 0xFF);
        return n;
    };
    QWidget *on = dialog.GetControl(kKindRadio, QStringLiteral("r1"));
    QWidget *off = dialog.GetControl(kKindRadio, QStringLiteral("r2"));
    auto *check = static_cast<QCheckBox *>(dialog.GetControl(kKindCheckBox, QStringLiteral("c1")));
    ASSERT_TRUE(on && off && check);
    EXPECT_GT(accentPixels(on), 20);
    EXPECT_EQ(accentPixels(off), 0);
    EXPECT_GT(accentPixels(check), 20);
    // The same control again, so the only difference between the two counts is its state.
    check->setChecked(false);
    EXPECT_EQ(accentPixels(check), 0);
}

TEST_F(SkinLoader, RadioAndCheckGroupingCarriesAcrossSkins)
{
    // The static parts r1 and r2 from r3 and r4. The skin has to end with a radio button, because
    // the second dialog below relies on what the last control was.
    dialog.Load(QStringLiteral(R"(<skin width="100" height="100">
        <control name="r1" type="radio"/><control name="r2" type="radio"/>
        <control name="label" type="static"/>
        <control name="r3" type="radio"/><control name="r4" type="radio"/>
        <control name="c1" type="checkbox"/><control name="c2" type="checkbox"/>
        <control name="last" type="radio"/></skin>)"));
    // Takes the dialog as an argument, since the buttons of two windows are compared at the end.
    auto radio = [&](TestDialog &d, const char *name) {
        return static_cast<QRadioButton *>(d.GetControl(kKindRadio, QString::fromLatin1(name)));
    };
    EXPECT_TRUE(radio(dialog, "r1")->isChecked());
    EXPECT_FALSE(radio(dialog, "r2")->isChecked());
    EXPECT_EQ(radio(dialog, "r1")->group(), radio(dialog, "r2")->group());
    EXPECT_NE(radio(dialog, "r3")->group(), radio(dialog, "r2")->group());
    EXPECT_TRUE(radio(dialog, "r3")->isChecked()) << "a radio after a static starts a group";
    // click acts as a user would; r1 can lose its mark only through the button group it shares
    // with r2.
    radio(dialog, "r2")->click();
    EXPECT_FALSE(radio(dialog, "r1")->isChecked());
    EXPECT_TRUE(radio(dialog, "r3")->isChecked()) << "groups are exclusive on their own";
    // c1 follows a radio button and so starts a run of check boxes, whose first is checked; c2
    // follows a check box and is not.
    EXPECT_TRUE(
        static_cast<QCheckBox *>(dialog.GetControl(kKindCheckBox, QStringLiteral("c1")))->isChecked());
    EXPECT_FALSE(
        static_cast<QCheckBox *>(dialog.GetControl(kKindCheckBox, QStringLiteral("c2")))->isChecked());

    // The next skin's first control follows a radio button: it starts no
    // group of its own and is not checked (but joins no button of another
    // window).
    TestDialog second;
    second.Load(QStringLiteral(R"(<skin width="100" height="100">
        <control name="s1" type="radio"/><control name="s2" type="radio"/></skin>)"));
    // The kind of the last control loaded is remembered beyond one skin and one dialog. A test
    // that expects its first radio button to be checked must therefore not be preceded by a skin
    // that ends with one.
    EXPECT_FALSE(radio(second, "s1")->isChecked());
    EXPECT_EQ(radio(second, "s1")->group(), radio(second, "s2")->group());
    EXPECT_NE(radio(second, "s1")->group(), radio(dialog, "last")->group());
}

TEST_F(SkinLoader, EditBoxesPasswordSpinAndText)
{
    dialog.Load(QStringLiteral(R"(<skin width="100" height="100">
        <control name="pin" type="editbox" password="****" textalign="right" border="true"/>
        <control name="count" type="editbox" readonly="true"><range>5</range><range>7</range><range>20</range></control>
        <control name="one" type="editbox"><range>5</range>text</control></skin>)"));
    auto edit = [&](const char *name) {
        return static_cast<controls::CEditEx *>(dialog.GetControl(kKindEditBox, QString::fromLatin1(name)));
    };
    EXPECT_EQ(edit("pin")->Edit()->echoMode(), QLineEdit::Password);
    // The length of the password attribute is the limit: four characters in it, four in the box.
    EXPECT_EQ(edit("pin")->Edit()->maxLength(), 4);
    // Tested with & because the alignment can hold a vertical flag as well.
    EXPECT_TRUE(edit("pin")->Edit()->alignment() & Qt::AlignRight);
    EXPECT_TRUE(edit("pin")->Edit()->hasFrame());
    // Several range elements turn the box into a spin box. 5, 7 and 20 give the bounds 5 and 20,
    // and the text starts at the minimum.
    EXPECT_TRUE(edit("count")->IsSpinMode());
    EXPECT_EQ(edit("count")->SpinMinimum(), 5);
    EXPECT_EQ(edit("count")->SpinMaximum(), 20);
    EXPECT_EQ(edit("count")->GetWindowText(), QStringLiteral("5"));
    EXPECT_TRUE(edit("count")->Edit()->isReadOnly());
    // A single range gives no second bound, so the box stays a plain one and keeps the element's
    // text.
    EXPECT_FALSE(edit("one")->IsSpinMode());
    EXPECT_EQ(edit("one")->GetWindowText(), QStringLiteral("text"));
    // Without the border attribute there is no frame, unlike "pin" above.
    EXPECT_FALSE(edit("one")->Edit()->hasFrame());
}

TEST_F(SkinLoader, ListColumnsOnceAndOptions)
{
    const QString xml = QStringLiteral(R"(<skin width="300" height="100">
        <control name="files" type="listctrl" header="true" sort="true" autosize="true" width="300" height="100">
          <column width="40" textalign="center">Kind</column><column width="120">Name</column>
          <column textalign="right">Size</column></control></skin>)");
    dialog.Load(xml);
    dialog.Load(xml); // loaded again: no second set of columns
    auto *list =
        static_cast<controls::CSkinListCtrl *>(dialog.GetControl(kKindListCtrl, QStringLiteral("files")));
    ASSERT_NE(list, nullptr);
    const controls::CSkinListModel &model = *list->Model();
    // Three columns from the skin and the key column at 0, so the skin's columns start at index 1.
    // Seven would mean that the second load had added them again.
    ASSERT_EQ(model.ColumnCount(), 4); // the hidden key column first
    EXPECT_EQ(model.Column(1).title, QStringLiteral("Kind"));
    EXPECT_EQ(model.Column(1).width, 40);
    // The formats are numbers: 0 without textalign, 1 for right and 2 for center.
    EXPECT_EQ(model.Column(1).format, 2);
    EXPECT_EQ(model.Column(2).format, 0);
    EXPECT_EQ(model.Column(3).format, 1);
    // A column without a width gets 0. The control's autosize, checked below, makes the last
    // column fill the room that is left.
    EXPECT_EQ(model.Column(3).width, 0);
    EXPECT_TRUE(list->IsSortingEnabled());
    EXPECT_TRUE(list->IsFitLastColumn());
}

TEST_F(SkinLoader, ImageButtonsAndSlidersTakeTheirPictures)
{
    folder.Framed(QStringLiteral("btn.png"), QSize(30, 20), 0xFF00FF00, kMagenta, 3);
    folder.Framed(QStringLiteral("btn_hover.png"), QSize(30, 20), 0xFF0000FF, kMagenta, 3);
    // The file is saved as Channel.png and named CHANNEL.PNG in the skin, so the slider's pictures
    // too are found whatever their case.
    folder.Solid(QStringLiteral("Channel.png"), QSize(200, 10), 0xFF808080);
    folder.Solid(QStringLiteral("thumb.png"), QSize(16, 16), 0xFFFFFFFF);
    // A control without a type that has state pictures becomes an image button, and a state
    // without a type is its normal one.
    dialog.Load(QStringLiteral(R"(<skin width="300" height="100">
        <control name="play" x="10" y="20" visible="true">
          <state src="btn.png"/><state type="hover" src="btn_hover.png" transcolor="#FF00FF"/></control>
        <control name="seek" type="slider" range="true" x="10" y="50" width="200" height="16" visible="true">
          <channel src="CHANNEL.PNG"/><thumb src="thumb.png"/></control></skin>)"));
    auto *button =
        static_cast<controls::CImgButton *>(dialog.GetControl(kKindImgButton, QStringLiteral("play")));
    ASSERT_NE(button, nullptr);
    // No size is given for "play", so it takes the 30 x 20 of its picture.
    EXPECT_EQ(button->geometry(), QRect(10, 20, 30, 20));
    EXPECT_TRUE(button->HasStateImage(controls::CImgButton::kStateHover));
    // The normal state names no transcolor, yet its magenta frame is outside the region: for state
    // pictures magenta is left out without being asked for. (1, 1) lies in the three-pixel frame
    // and (5, 5) inside it.
    EXPECT_FALSE(button->StateRegion(controls::CImgButton::kStateNormal).contains(QPoint(1, 1)));
    EXPECT_TRUE(button->StateRegion(controls::CImgButton::kStateNormal).contains(QPoint(5, 5)));
    auto *slider =
        static_cast<controls::CBitmapSlider *>(dialog.GetControl(kKindSlider, QStringLiteral("seek")));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->geometry(), QRect(10, 50, 200, 16));
    EXPECT_TRUE(slider->IsRangeMode());
    EXPECT_EQ(slider->PixelOfValue(slider->GetMinimum()), 0) << "margins of minus half the thumb";
}

TEST_F(SkinLoader, ComboDateAndTime)
{
    const QString xml = QStringLiteral(R"(<skin width="300" height="100">
        <control name="lang" type="combobox"><list>English</list><list>한국어</list></control>
        <control name="day" type="date"/><control name="clock" type="time"/></skin>)");
    dialog.Load(xml);
    // Loaded twice on purpose: the same combo box is filled again, and must not end up with four
    // items.
    dialog.Load(xml);
    auto *combo = static_cast<QComboBox *>(dialog.GetControl(kKindComboBox, QStringLiteral("lang")));
    ASSERT_EQ(combo->count(), 2) << "a reload replaces the items";
    // The skin selects nothing, so the first item is the current one.
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("한국어"));
    // qobject_cast gives null both for a missing control and for one of another class, so one
    // check covers the two.
    EXPECT_NE(qobject_cast<QDateEdit *>(dialog.GetControl(kKindDate, QStringLiteral("day"))), nullptr);
    auto *clock = qobject_cast<QTimeEdit *>(dialog.GetControl(kKindTime, QStringLiteral("clock")));
    ASSERT_NE(clock, nullptr);
    // The time field must show seconds as well as hours and minutes.
    EXPECT_TRUE(clock->displayFormat().contains(QLatin1String("ss")));
}

// The loader makes kinds only through the kind table: a kind nothing
// registered is reported and leaves no control; a registered maker gets the
// element's name and rectangle and its window is placed there.
TEST_F(SkinLoader, KindsAreMadeThroughTheKindTable)
{
    const QString xml = QStringLiteral(R"(<skin width="300" height="100">
        <control name="route" type="map" x="10" y="20" width="100" height="50" visible="true"/></skin>)");
    const ControlKindEntry *before = CControlKindTable::Find(kKindMap);
    // The table is shared by the whole program. If a maker were already registered for this kind,
    // the first half of the test would prove nothing, so it stops here.
    ASSERT_EQ(before, nullptr) << "the map kind belongs to the program above the skin engine";
    dialog.Load(xml);
    EXPECT_EQ(dialog.GetControl(kKindMap, QStringLiteral("route")), nullptr);
    const std::vector<CSkinLint::Issue> issues = CSkinLint::Check(xml);
    // The failed control gives one issue, and its attributes give no further ones.
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_TRUE(issues.front().reason.contains(QLatin1String("\"route\" could not be made")))
        << issues.front().reason.toStdString();

    // Static, so that the maker below can set it without capturing anything.
    static QString seenName;
    CControlKindTable::Register(kKindMap, ControlKindEntry{[](CControlRequest &request) -> QWidget * {
                                    seenName = request.Name();
                                    // The maker only constructs the widget, on the parent that
                                    // Create hands it. The geometry and visibility checked below
                                    // are not set here but come from the element.
                                    return request.Create(
                                        [](QWidget *parent, quint32) { return new QWidget(parent); });
                                }});
    TestDialog second;
    second.Load(xml);
    // The maker would stay in the table after the test, so an empty entry takes its place as soon
    // as the skin is loaded. The widget already made is not touched by that.
    CControlKindTable::Register(kKindMap, ControlKindEntry{});
    QWidget *route = second.GetControl(kKindMap, QStringLiteral("route"));
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(seenName, QStringLiteral("route"));
    EXPECT_EQ(route->geometry(), QRect(10, 20, 100, 50));
    // The dialog is not shown, so isVisible would be false; this asks whether the widget would
    // appear once the dialog does.
    EXPECT_TRUE(route->isVisibleTo(&second));
}

TEST_F(SkinLoader, SheetPagesShareTheOwnersSkin)
{
    const QString xml = QStringLiteral(R"(<skin width="400" height="300">
        <control name="tabs" type="sheet" width="400" height="300" visible="true">
          <page name="video" title="Video" backcolor="#203040">
            <text name="page_text">from a page</text>
            <control name="quality" type="combobox" visible="true"><list>high</list></control>
            <control name="apply" type="button" visible="true">Apply</control>
          </page>
          <page name="sound" title="Sound"><control name="volume" type="editbox"/></page>
        </control></skin>)");
    dialog.Load(xml);
    auto *sheet =
        static_cast<controls::CSheetCtrlEx *>(dialog.GetControl(kKindSheet, QStringLiteral("tabs")));
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->PageCount(), 2);
    EXPECT_EQ(sheet->PageName(1), QStringLiteral("sound"));
    // The cast has to be dynamic: it checks that the page really is a CSkinPropPage, whose members
    // are used below.
    auto *page = dynamic_cast<CSkinPropPage *>(sheet->Page(0));
    ASSERT_NE(page, nullptr);
    // Compared by address: the page works on the owner's skin itself and not on a copy. That is
    // why the controls and texts of a page are looked up through the dialog.
    EXPECT_EQ(&page->Skin(), &dialog.Skin());
    EXPECT_FALSE(page->OwnsSkin());
    EXPECT_TRUE(page->DragRect().isEmpty());
    EXPECT_TRUE(page->WindowInfo().hasBackgroundColour);
    QWidget *apply = dialog.GetControl(kKindButton, QStringLiteral("apply"));
    ASSERT_NE(apply, nullptr);
    // The button belongs to the owner's skin by name, but as a widget it is a child of the page.
    EXPECT_EQ(apply->parentWidget(), page);
    EXPECT_EQ(dialog.Skin().GetText(QStringLiteral("page_text"))->text, QStringLiteral("from a page"));
    // The second page is loaded along with the first, although it is not the one in front.
    EXPECT_NE(dialog.GetControl(kKindEditBox, QStringLiteral("volume")), nullptr);

    // The owner's binding hears the page's button.
    ASSERT_TRUE(dialog.BindEvent(QStringLiteral("apply"), kKindButton, kEventClick,
                                 MakeDelegate(&dialog, &TestDialog::OnClick)));
    static_cast<QAbstractButton *>(apply)->click();
    EXPECT_EQ(dialog.clicks, 1);

    dialog.Load(xml);
    EXPECT_EQ(sheet->PageCount(), 2) << "a reload loads the pages again instead of adding tabs";
    // The same pointer as before: the reload updates the existing button instead of making a new
    // one, so pointers and the binding above stay good.
    EXPECT_EQ(dialog.GetControl(kKindButton, QStringLiteral("apply")), apply);
}

TEST_F(SkinLoader, APagePaintsItsOwnPicturesAndTheOwnerItsOwn)
{
    folder.Solid(QStringLiteral("red.bmp"), QSize(20, 20), 0xFFFF0000);
    folder.Solid(QStringLiteral("green.bmp"), QSize(20, 20), 0xFF00FF00);
    dialog.Load(QStringLiteral(R"(<skin width="200" height="100" backcolor="#000000">
        <image name="owner" src="red.bmp" x="40" y="40" visible="true"/>
        <control name="tabs" type="sheet" x="100" width="100" height="100" visible="true">
          <page name="p" title="P" backcolor="#0000FF">
            <image name="paged" src="green.bmp" x="10" y="40" visible="true"/>
          </page></control></skin>)"));
    // Shown, and its events processed below, so that the sheet and its page have their final sizes
    // before they are painted.
    dialog.show();
    auto *sheet =
        static_cast<controls::CSheetCtrlEx *>(dialog.GetControl(kKindSheet, QStringLiteral("tabs")));
    QWidget *page = sheet->Page(0);
    ASSERT_NE(page, nullptr);
    QCoreApplication::processEvents();
    // The sheet starts at x = 100, so this left part holds only what the owner paints itself.
    const QImage owner = dialog.grab(QRect(0, 0, 100, 100)).toImage();
    EXPECT_EQ(owner.pixel(45, 45), 0xFFFF0000u);
    // The page's image covers 10 to 29 across and 40 to 59 down in the page. The same point in the
    // owner has to be plain background.
    EXPECT_EQ(owner.pixel(15, 45), 0xFF000000u) << "the page's image is not the owner's";
    const QImage paged = page->grab().toImage();
    // The page is grabbed in its own coordinates, so the same two points are tested again with the
    // answers swapped.
    EXPECT_EQ(paged.pixel(15, 45), 0xFF00FF00u);
    EXPECT_EQ(paged.pixel(45, 45), 0xFF0000FFu)
        << "the owner's image is not the page's; the page's colour is";
}

TEST_F(SkinLoader, TheFirstFontElementCounts)
{
    // The font elements come after the label, which must get the font all the same.
    dialog.Load(QStringLiteral(R"(<skin width="100" height="100">
        <control name="label" type="static" visible="true">Text</control>
        <font height="-20" weight="700" facename="DejaVu Sans"/>
        <font height="-8" facename="DejaVu Serif"/></skin>)"));
    ASSERT_TRUE(dialog.HasSkinFont());
    // A negative height is the size in pixels without its sign, and a weight of 700 is bold. The
    // second element would have given 8 pixels.
    EXPECT_EQ(dialog.SkinFont().pixelSize(), 20);
    EXPECT_EQ(dialog.SkinFont().weight(), QFont::Bold);
    const QFont labelFont = dialog.GetControl(kKindStatic, QStringLiteral("label"))->font();
    // QFontInfo tells which family is really used and not which was asked for, so DejaVu Sans has
    // to be installed where this runs.
    EXPECT_EQ(QFontInfo(labelFont).family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(labelFont.pixelSize(), 20);
}

TEST_F(SkinLoader, AMissingFaceFallsBackToOneWithHangul)
{
    dialog.Load(QStringLiteral(
        R"(<skin width="100" height="100"><font height="-14" facename="No Such Face"/></skin>)"));
    // Again the family really used. The face does not exist, so the name found shows the fallback;
    // it needs a CJK font on the machine.
    const QFontInfo info(dialog.SkinFont());
    EXPECT_TRUE(info.family().contains(QLatin1String("CJK"))) << info.family().toStdString();
}

TEST_F(SkinLoader, LoadByNameFromTheStore)
{
    const std::u16string doc = u"<skin width=\"40\" height=\"30\"><text name=\"title\">Stored</text></skin>";
    // The store is one instance for the whole program and the entry stays in it after the test, so
    // other tests need other names.
    CSkinPackStore::Instance().Put(CSkinPackStore::Table::Skin, QStringLiteral("stored.xml"),
                                   std::vector<char16_t>(doc.begin(), doc.end()));
    // Stored in lower case and asked for in capitals: the lookup does not regard case.
    EXPECT_TRUE(dialog.LoadSkin(QStringLiteral("STORED.xml")));
    // The text named "title" becomes the title of the window.
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Stored"));
    EXPECT_EQ(dialog.size(), QSize(40, 30));
    // Both ways to fail return false: a name the store does not have, and a text without any
    // element.
    EXPECT_FALSE(dialog.LoadSkin(QStringLiteral("absent.xml")));
    EXPECT_FALSE(dialog.LoadSkinText(QStringLiteral("no element here")));
}

} // namespace
