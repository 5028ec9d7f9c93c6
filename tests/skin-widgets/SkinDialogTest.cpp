// Skinned dialogs: window settings, event routing through the delegate
// table, the drag area, sheet page keys and the load-failure path, driven
// with real input events.
#include "SkinTestSupport.h"

#include "controls/CBitmapSlider.h"
#include "controls/CEditEx.h"
#include "controls/CImgButton.h"
#include "controls/CSkinListCtrl.h"
#include "controls/CXInfoTip.h"
#include "skin/dialogs/CBitmapDialog.h"
#include "skin/dialogs/StandardMessageBox.h"
#include "skin/loader/CMonitor.h"
#include "skin/model/ControlKind.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace skin;
using skintest::SkinFolder;
using skintest::TestDialog;

namespace
{

// The transparent colour of the shaped window below, equal to the transcolor="#FF00FF" in its
// skin.
constexpr QRgb kMagenta = 0xFFFF00FF;

// One skin for all routing tests. Next to the controls that get bound it holds partners that stay
// unbound or silent: "loose" beside "play", "other" beside "files", and "plain", which lacks
// notify, beside "label". A control with no type, such as "play", is an image button.
const char kControls[] = R"(<skin width="400" height="300">
  <text name="title">Routing</text>
  <control name="play" x="10" y="10" visible="true"><state src="btn.png"/></control>
  <control name="stop" x="50" y="10" visible="true"><state src="btn.png"/></control>
  <control name="loose" x="90" y="10" visible="true"><state src="btn.png"/></control>
  <control name="ok" type="button" x="130" y="10" width="60" height="24" visible="true">OK</control>
  <control name="label" type="static" notify="true" x="200" y="10" width="60" height="20" visible="true">Label</control>
  <control name="plain" type="static" x="270" y="10" width="60" height="20" visible="true">Plain</control>
  <control name="files" type="listctrl" x="10" y="50" width="300" height="120" visible="true">
    <column width="100">Name</column><column width="100">Date</column></control>
  <control name="other" type="listctrl" x="10" y="180" width="100" height="60" visible="true">
    <column width="100">Name</column></control>
  <control name="volume" type="slider" x="120" y="180" width="200" height="16" visible="true">
    <channel src="channel.png"/><thumb src="thumb.png"/></control>
  <control name="path" type="editbox" x="120" y="200" width="100" height="20" visible="true"/>
  <control name="lang" type="combobox" x="230" y="200" width="100" height="20" visible="true">
    <list>en</list><list>ko</list></control>
  <control name="day" type="date" x="120" y="230" width="120" height="20" visible="true"/>
</skin>)";

class SkinDialogRouting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pictures are made before Load, which reads the skin that refers to them. Waiting for
        // the exposed window matters because the tests send real mouse and key events to its
        // widgets.
        folder.Solid(QStringLiteral("btn.png"), QSize(30, 20), 0xFF00FF00);
        folder.Solid(QStringLiteral("channel.png"), QSize(200, 16), 0xFF808080);
        folder.Solid(QStringLiteral("thumb.png"), QSize(10, 16), 0xFFFFFFFF);
        dialog.Load(QString::fromUtf8(kControls));
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // A control that is not found is recorded as a failure, but the null pointer is still
    // returned. A wrong name or kind in a test therefore shows up here first.
    template <class T> T *Control(int kind, const char *name)
    {
        auto *control = dialog.GetControlAs<T>(kind, QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // Takes the delegate over and returns whether the table accepted the combination of name, kind
    // and event. A new delegate is needed for each call.
    bool Bind(const char *name, int kind, int event, std::unique_ptr<Delegate> delegate)
    {
        return dialog.BindEvent(QString::fromLatin1(name), kind, event, std::move(delegate));
    }

    SkinFolder folder;
    // Declared after the folder, so it is destroyed first and the pictures outlive the dialog.
    TestDialog dialog;
};

TEST_F(SkinDialogRouting, AClickReachesItsBoundMemberAndAnUnboundOneIsSwallowed)
{
    ASSERT_TRUE(Bind("play", kKindImgButton, kEventClick, MakeDelegate(&dialog, &TestDialog::OnClick)));
    // Bound under the check box kind but clicked below through the image button kind: both kinds
    // must lead to the same control.
    ASSERT_TRUE(
        Bind("stop", kKindImgCheckBox, kEventClick, MakeDelegate(&dialog, &TestDialog::OnOtherClick)));
    ASSERT_TRUE(Bind("ok", kKindButton, kEventClick, MakeDelegate(&dialog, &TestDialog::OnOtherClick)));
    QTest::mouseClick(Control<QWidget>(kKindImgButton, "play"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(Control<QWidget>(kKindImgButton, "stop"), Qt::LeftButton, {}, QPoint(5, 5));
    // Nothing is bound to this one. Its click must change neither counter and must not close the
    // dialog.
    QTest::mouseClick(Control<QWidget>(kKindImgButton, "loose"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(Control<QWidget>(kKindButton, "ok"), Qt::LeftButton);
    EXPECT_EQ(dialog.clicks, 1);
    // One click from "stop" and one from "ok".
    EXPECT_EQ(dialog.otherClicks, 2);
    EXPECT_TRUE(dialog.isVisible()) << "an unbound click has no default handling";

    // Binding again replaces.
    ASSERT_TRUE(Bind("play", kKindImgButton, kEventClick, MakeDelegate(&dialog, &TestDialog::OnOtherClick)));
    // The first counter stays at 1 while the second goes from 2 to 3. Had the new delegate been
    // added beside the old one, both would have risen.
    QTest::mouseClick(Control<QWidget>(kKindImgButton, "play"), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(dialog.clicks, 1);
    EXPECT_EQ(dialog.otherClicks, 3);
}

TEST_F(SkinDialogRouting, OnlyTheTablesCombinationsBind)
{
    // Makes a fresh delegate at each call, because Bind takes ownership and a single one could be
    // passed only once.
    auto click = [&] { return MakeDelegate(&dialog, &TestDialog::OnClick); };
    EXPECT_FALSE(Bind("missing", kKindImgButton, kEventClick, click()));
    // Control names are compared with case, so "Play" is not "play".
    EXPECT_FALSE(Bind("Play", kKindImgButton, kEventClick, click()));
    // The kind decides which events exist: a list has no click of its own, an edit box no double
    // click and an image button no change. Event 3 and the kind kKindCount are refused in the same
    // way.
    EXPECT_FALSE(Bind("files", kKindListCtrl, kEventClick, click()));
    EXPECT_FALSE(Bind("path", kKindEditBox, kEventDoubleClick, click()));
    EXPECT_FALSE(Bind("play", kKindImgButton, kEventChange, click()));
    EXPECT_FALSE(Bind("play", kKindImgButton, 3, click()));
    EXPECT_FALSE(Bind("play", kKindCount, kEventClick, click()));
    EXPECT_TRUE(Bind("label", kKindStatic, kEventDoubleClick, click()));
    // Only the last binding counts. The refused ones must leave no entry behind in the table.
    EXPECT_EQ(dialog.Skin().Delegates().Count(), 1);
}

TEST_F(SkinDialogRouting, ADoubleClickOnAListRowReachesOnItemWithRowAndColumn)
{
    auto *files = Control<controls::CSkinListCtrl>(kKindListCtrl, "files");
    auto *other = Control<controls::CSkinListCtrl>(kKindListCtrl, "other");
    // Both lists are filled, so when the second one reports nothing the cause is its missing
    // binding and not a lack of rows.
    for (auto *list : {files, other})
        for (int row = 0; row < 3; ++row)
            list->AddRow(
                {QString::number(row), QStringLiteral("a%1").arg(row), QStringLiteral("b%1").arg(row)});
    ASSERT_TRUE(Bind("files", kKindListCtrl, kEventDoubleClick, MakeDelegate(&dialog, &TestDialog::OnItem)));
    // The mouse needs a point in the viewport, so the rectangle of model index (2, 2) is looked up
    // and its centre used. OnItem must hand back that same pair, with neither number shifted.
    const QRect cell = files->visualRect(files->Model()->index(2, 2));
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, cell.center());
    // The unbound list is double-clicked too. It must not reach the delegate of "files", so the
    // count below stays at one.
    QTest::mouseDClick(other->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
    ASSERT_EQ(dialog.items.size(), 1u);
    EXPECT_EQ(dialog.items[0], std::make_pair(2, 2));
}

TEST_F(SkinDialogRouting, StaticsWithNotifyReportClicksAndDoubleClicks)
{
    ASSERT_TRUE(Bind("label", kKindStatic, kEventClick, MakeDelegate(&dialog, &TestDialog::OnClick)));
    ASSERT_TRUE(
        Bind("label", kKindStatic, kEventDoubleClick, MakeDelegate(&dialog, &TestDialog::OnOtherClick)));
    QTest::mouseClick(Control<QWidget>(kKindStatic, "label"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(Control<QWidget>(kKindStatic, "label"), Qt::LeftButton, {}, QPoint(5, 5));
    // A simulated double click also sends ordinary presses and releases, which may count as
    // further clicks. Only a lower bound is certain here, while the double click itself must
    // arrive exactly once.
    EXPECT_GE(dialog.clicks, 1);
    EXPECT_EQ(dialog.otherClicks, 1);
    // A static without notify lets its clicks through to the dialog.
    EXPECT_TRUE(Control<QWidget>(kKindStatic, "plain")->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(SkinDialogRouting, ChangesCarryThePositionOrTheControl)
{
    // The slider reports its movement under the click event, unlike the other three controls here,
    // which use the change event. All four end in OnChange, so the list of changes is cleared
    // between the parts.
    ASSERT_TRUE(Bind("volume", kKindSlider, kEventClick, MakeDelegate(&dialog, &TestDialog::OnChange)));
    ASSERT_TRUE(Bind("path", kKindEditBox, kEventChange, MakeDelegate(&dialog, &TestDialog::OnChange)));
    ASSERT_TRUE(Bind("lang", kKindComboBox, kEventChange, MakeDelegate(&dialog, &TestDialog::OnChange)));
    ASSERT_TRUE(Bind("day", kKindDate, kEventChange, MakeDelegate(&dialog, &TestDialog::OnChange)));

    auto *slider = Control<controls::CBitmapSlider>(kKindSlider, "volume");
    slider->SetValueRange(0, 100);
    // The drag goes from the pixel of value 0 to that of value 50, at half the height of the 16
    // pixel slider. Asking the slider for the pixels keeps the test free of the thumb's width.
    const int from = slider->PixelOfValue(0);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(from, 8));
    QTest::mouseMove(slider, QPoint(slider->PixelOfValue(50), 8));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->PixelOfValue(50), 8));
    // The report may come on a later turn of the event loop, so the test waits up to two seconds
    // for it instead of reading at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.changes.empty(); }, 2000));
    // Delivers whatever is still queued, so that the last entry belongs to the final position and
    // not to a step on the way.
    QCoreApplication::processEvents();
    // A slider passes its position as the argument. The value is only required to be above 0,
    // since the exact one depends on how pixels round to values.
    EXPECT_EQ(dialog.changes.back(), slider->GetValue());
    EXPECT_GT(slider->GetValue(), 0);
    dialog.changes.clear();

    auto *edit = Control<controls::CEditEx>(kKindEditBox, "path");
    // The key goes to the inner line edit, but the argument to expect is the address of the
    // CEditEx around it.
    QTest::keyClick(edit->Edit(), Qt::Key_A);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.changes.empty(); }, 2000));
    EXPECT_EQ(dialog.changes.back(), reinterpret_cast<std::intptr_t>(edit));
    dialog.changes.clear();

    auto *combo = Control<QComboBox>(kKindComboBox, "lang");
    combo->setFocus();
    // Down moves the choice from "en" at index 0 to "ko" at index 1. The list of changes is read
    // straight away, with no wait, and must hold exactly one entry.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentIndex(), 1);
    ASSERT_EQ(dialog.changes.size(), 1u);
    EXPECT_EQ(dialog.changes.back(), reinterpret_cast<std::intptr_t>(combo));
    dialog.changes.clear();

    auto *day = Control<QDateEdit>(kKindDate, "day");
    day->setFocus();
    // One step up in the focused section of the date. Only the last report is looked at, so more
    // than one would be accepted here.
    QTest::keyClick(day, Qt::Key_Up);
    ASSERT_FALSE(dialog.changes.empty());
    EXPECT_EQ(dialog.changes.back(), reinterpret_cast<std::intptr_t>(day));
}

TEST(SkinDialog, EventsAreRoutedWhateverTheControlNumber)
{
    SkinFolder folder;
    folder.Solid(QStringLiteral("btn.png"), QSize(30, 20), 0xFF00FF00);
    const QString xml = QStringLiteral(
        R"(<skin width="60" height="40"><control name="close" visible="true"><state src="btn.png"/></control></skin>)");
    // Enough dialogs that the pool's numbers leave the image buttons' first
    // 256 and run into the edit boxes' numbers.
    quint32 number = 0;
    // Keeps every dialog alive through the loop, so their controls go on holding their numbers and
    // each new dialog has to take another one.
    std::vector<std::unique_ptr<TestDialog>> others;
    for (int i = 0; i < 300; ++i) {
        others.push_back(std::make_unique<TestDialog>());
        others.back()->Load(xml);
        number = others.back()->GetControlId(kKindImgButton, QStringLiteral("close"));
    }
    // Holds the premise of the test: unless the numbers have really left the first range, the
    // click below would prove nothing.
    ASSERT_GT(number, 0xE1FFu);
    TestDialog dialog;
    dialog.Load(xml);
    // This dialog is loaded after the 300 others, so its button gets its number late. The click
    // must still be treated as one of an image button, by the kind of the control and not by the
    // range its number falls in.
    ASSERT_TRUE(dialog.BindEvent(QStringLiteral("close"), kKindImgButton, kEventClick,
                                 MakeDelegate(&dialog, &TestDialog::OnClick)));
    dialog.show();
    QTest::mouseClick(dialog.GetControl(kKindImgButton, QStringLiteral("close")), Qt::LeftButton, {},
                      QPoint(5, 5));
    EXPECT_EQ(dialog.clicks, 1);
}

// Counts into a counter that outlives it.
class CountingDialog : public skin::CSkinDialog
{
public:
    // Stores the pointer and does not own it. The count has to be readable after the dialog is
    // gone, which a member of the dialog could not offer.
    explicit CountingDialog(int *counter) : m_counter(counter) {}
    void OnChange(std::intptr_t) { ++*m_counter; }

private:
    int *m_counter;
};

TEST(SkinDialog, NoEventReachesADialogThatWent)
{
    int changes = 0;
    auto dialog = std::make_unique<CountingDialog>(&changes);
    ASSERT_TRUE(dialog->LoadSkinText(QStringLiteral(
        R"(<skin width="60" height="40"><control name="path" type="editbox" visible="true"/></skin>)")));
    ASSERT_TRUE(dialog->BindEvent(QStringLiteral("path"), kKindEditBox, kEventChange,
                                  MakeDelegate(dialog.get(), &CountingDialog::OnChange)));
    auto *edit = dialog->GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("path"));
    edit->SetWindowText(QStringLiteral("queued")); // reported on the next turn of the loop
    // The order is the point of the test: the change is still waiting when the dialog is
    // destroyed, and only then does the loop turn. A late delivery would call a method of a
    // deleted object.
    dialog.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes, 0);
}

class SkinDialogWindow : public ::testing::Test
{
protected:
    // Fixes the screen size that the skin code sees, so that percentages give the same numbers on
    // every machine. The setting is static and outlives the test, which is why TearDown clears it
    // with a default, invalid QSize.
    void SetUp() override { CMonitor::SetOverrideSize(QSize(1000, 800)); }
    void TearDown() override { CMonitor::SetOverrideSize(QSize()); }

    // Presses at `from` and drags by `by`; returns how far the window moved.
    QPoint Drag(TestDialog &dialog, QPoint from, QPoint by)
    {
        // Pointer positions are fixed on the screen; events take them in
        // the coordinates of the window as it is at each event.
        const QPoint before = dialog.pos();
        // Taken once, before the window moves. With the dialog at (100, 100), a press at (150, 80)
        // is the screen point (250, 180), and a drag by (30, 20) ends at (280, 200).
        const QPoint start = dialog.mapToGlobal(from);
        QTest::mousePress(&dialog, Qt::LeftButton, {}, from);
        // A first step of one pixel, then the whole way. If the window has followed to (101, 101),
        // the end point (280, 200) is (179, 99) in its coordinates, so mapFromGlobal has to be
        // asked again for each event.
        QTest::mouseMove(&dialog, dialog.mapFromGlobal(start + QPoint(1, 1)));
        QTest::mouseMove(&dialog, dialog.mapFromGlobal(start + by));
        QTest::mouseRelease(&dialog, Qt::LeftButton, {}, dialog.mapFromGlobal(start + by));
        return dialog.pos() - before;
    }

    SkinFolder folder;
};

TEST_F(SkinDialogWindow, WindowSettingsAfterALoad)
{
    folder.Framed(QStringLiteral("back.png"), QSize(120, 80), 0xFF202020, kMagenta, 10);
    TestDialog dialog;
    // No width or height is given, so the window takes the 120 x 80 of its picture.
    dialog.Load(QStringLiteral(R"(<skin src="back.png" transcolor="#FF00FF" border="true">
        <text name="title">Shaped</text></skin>)"));
    EXPECT_EQ(dialog.size(), QSize(120, 80));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Shaped"));
    EXPECT_TRUE(dialog.IsShaped());
    // Point (5, 5) lies in the 10 pixel frame of the transparent colour and is cut out of the
    // window. Point (60, 40) is the middle and stays.
    EXPECT_FALSE(dialog.WindowShape().contains(QPoint(5, 5)));
    EXPECT_TRUE(dialog.WindowShape().contains(QPoint(60, 40)));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    // Without a drag area the whole window is the place to drag it by.
    EXPECT_EQ(dialog.DragRect(), QRect(0, 0, 120, 80));

    // Loading again into the same dialog must drop the shape and the background of the first skin.
    // Only the title survives, as the new skin sets none.
    dialog.Load(QStringLiteral(R"(<skin width="50" height="40"/>)"));
    EXPECT_FALSE(dialog.IsShaped());
    EXPECT_TRUE(dialog.Background().isNull());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Shaped")) << "the title text stays after a reload";
}

TEST_F(SkinDialogWindow, TextOnADarkSkinIsLight)
{
    // These are type keywords of the skin and serve as the names of the controls too, so one
    // string is enough to write a control and to find it again.
    const char *kinds[] = {"static", "radio", "checkbox", "groupbox", "button"};
    for (const char *back : {"#1C1F24", "#F0F0F0"}) {
        TestDialog dialog;
        QString xml =
            QStringLiteral(R"(<skin width="100" height="100" backcolor="%1">)").arg(QLatin1String(back));
        // The placeholder %1 stands twice in the text, and a single arg call fills both places.
        for (const char *kind : kinds)
            xml += QStringLiteral(R"(<control name="%1" type="%1">text</control>)").arg(QLatin1String(kind));
        dialog.Load(xml + QStringLiteral("</skin>"));
        const bool dark = QLatin1String(back) == QLatin1String("#1C1F24");
        for (const char *kind : kinds) {
            const int k = KindFromKeyword(QString::fromLatin1(kind));
            const QColor text =
                dialog.GetControl(k, QString::fromLatin1(kind))->palette().color(QPalette::WindowText);
            const bool pushButton = k == kKindButton;
            // Light text is required exactly when the skin is dark and the control is not a push
            // button. On #1C1F24 the "static" must pass 200 and the "button" must not; on #F0F0F0
            // none of the five may.
            EXPECT_EQ(text.lightness() > 200, dark && !pushButton) << back << " " << kind;
        }
    }
}

TEST(SkinDialogPlace, OpensCentredOnItsParentOrOnTheScreenBeforeTheParentShows)
{
    QWidget parent;
    parent.setGeometry(40, 30, 600, 400);
    const QRect screen = parent.screen()->availableGeometry();
    {
        // The parent not shown yet: the middle of the screen.
        CBitmapDialog dialog(&parent);
        dialog.resize(200, 100);
        dialog.show();
        // The distance is the sum of both axes. A little slack is needed because the centre of a
        // rectangle is rounded to whole pixels.
        EXPECT_LE((dialog.geometry().center() - screen.center()).manhattanLength(), 2);
        dialog.hide();
    }
    // From here on the parent is visible, so a new dialog has to be centred on it and no longer on
    // the screen.
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    CBitmapDialog dialog(&parent);
    dialog.resize(200, 100);
    dialog.show();
    EXPECT_LE((dialog.geometry().center() - parent.geometry().center()).manhattanLength(), 4);
    // Moved by the user, it opens there again.
    dialog.move(dialog.pos() + QPoint(30, 20));
    // Read after the move, so the comparison holds even if the window system placed the dialog
    // slightly elsewhere. Hiding and showing must not centre it again.
    const QPoint moved = dialog.pos();
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.pos(), moved);
}

TEST_F(SkinDialogWindow, WithoutADragAreaTheRootRectangleDrags)
{
    TestDialog dialog;
    dialog.Load(QStringLiteral(R"(<skin width="200" height="100"/>)"));
    dialog.move(100, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The press at (150, 80) is far below any title bar, yet the window has to follow by the full
    // distance.
    EXPECT_EQ(Drag(dialog, QPoint(150, 80), QPoint(30, 20)), QPoint(30, 20));
}

TEST_F(SkinDialogWindow, WithADragAreaOnlyThatAreaDrags)
{
    TestDialog dialog;
    dialog.Load(QStringLiteral(
        R"(<skin width="200" height="100"><area name="drag" width="100%" height="20"/></skin>)"));
    // The 100% is taken from the screen width of 1000 set in SetUp, not from the 200 of the
    // window, so the area is wider than the dialog.
    EXPECT_EQ(dialog.DragRect(), QRect(0, 0, 1000, 20));
    dialog.move(100, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // At y = 50 the press is below the 20 pixel area and the window stays. At y = 10 it is inside,
    // and the window also follows to the left.
    EXPECT_EQ(Drag(dialog, QPoint(50, 50), QPoint(30, 20)), QPoint(0, 0));
    EXPECT_EQ(Drag(dialog, QPoint(50, 10), QPoint(-20, 15)), QPoint(-20, 15));
}

// A dialog whose skin is not in the pack.
class MissingSkinDialog : public skin::CSkinDialog
{
protected:
    bool OnInitDialog() override
    {
        CSkinDialog::OnInitDialog();
        // The message comes first and the false result after it, so the user learns why the dialog
        // does not open.
        if (!LoadSkin(QStringLiteral("nowhere.xml"))) {
            ShowLoadFailure();
            return false;
        }
        return true;
    }
};

TEST(SkinDialog, ALoadFailureShowsTheMessageAndCloses)
{
    std::vector<std::pair<QString, QString>> shown;
    unsigned flags = 0;
    // The hook answers in place of a real message box, which would wait for a user and stop the
    // test. It records what would have been shown and replies as if OK had been pressed.
    ScopedMessageBoxHook hook([&](QWidget *, const QString &text, const QString &caption, unsigned f) {
        shown.emplace_back(text, caption);
        flags = f;
        return kIdOk;
    });
    MissingSkinDialog dialog;
    // The result is a cancel even though the message itself was answered with OK, so a caller
    // cannot take the failure for a confirmed dialog.
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, QStringLiteral("Fail to load skin xml file.\nReinstall program, please."));
    EXPECT_EQ(shown[0].second, QStringLiteral("Error"));
    // The flags carry more than the icon, so they are masked before the comparison.
    EXPECT_EQ(flags & kMbIconMask, unsigned(kMbIconError));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog.isVisible());
}

TEST(SkinDialog, InASheetPageEnterDoesNothingAndEscapeReachesTheOwner)
{
    TestDialog dialog;
    dialog.Load(QStringLiteral(R"(<skin width="300" height="200">
        <control name="tabs" type="sheet" width="300" height="200" visible="true">
          <page name="one" title="One"><control name="field" type="editbox" width="100" height="20" visible="true"/></page>
        </control></skin>)"));
    // The value -1 means that the dialog has not finished. It tells an Enter that did nothing from
    // one that closed the dialog with some result.
    int result = -1;
    QObject::connect(&dialog, &QDialog::finished, [&](int r) { result = r; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *field = dialog.GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("field"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->isVisible());
    // The focus goes to the inner line edit, where a user would type. The keys have to find their
    // way from there through the page to the dialog.
    field->Edit()->setFocus();
    QTest::keyClick(field->Edit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(result, -1);
    // Escape takes the same way as Enter, but must close the owning dialog and not just the page,
    // with the result of a cancel.
    QTest::keyClick(field->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(result, kIdCancel);
}

TEST(SkinDialog, ShowAndRedrawControlsByName)
{
    TestDialog dialog;
    dialog.Load(QStringLiteral(R"(<skin width="100" height="50">
        <control name="pause" type="static" visible="true">Paused</control></skin>)"));
    dialog.show();
    dialog.ShowControl(QStringLiteral("pause"), kKindStatic, false);
    // isHidden reads the control's own state, whereas isVisible would depend on the windows around
    // it as well.
    EXPECT_TRUE(dialog.GetControl(kKindStatic, QStringLiteral("pause"))->isHidden());
    dialog.ShowControl(QStringLiteral("pause"), kKindStatic, true);
    EXPECT_FALSE(dialog.GetControl(kKindStatic, QStringLiteral("pause"))->isHidden());
    // A name that the skin does not have must be ignored, here and in the redraw below. There is
    // nothing to compare, and the test passes if the calls return.
    dialog.ShowControl(QStringLiteral("nothing"), kKindStatic, false);
    dialog.RedrawControl(QStringLiteral("pause"), kKindStatic);
    dialog.RedrawControl(QStringLiteral("nothing"), kKindStatic);
}

TEST(SkinDialog, TooltipsOfTheSkinShowOverTheirControls)
{
    TestDialog dialog;
    dialog.Load(QStringLiteral(R"(<skin width="200" height="100">
        <control name="ok" type="button" x="20" y="20" width="80" height="30" visible="true">OK
          <tooltip>Save the settings</tooltip></control></skin>)"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    controls::CXInfoTip *tip = dialog.Skin().ToolTip();
    ASSERT_NE(tip, nullptr);
    // Only the pointer moves and nothing is clicked. The tip needs some time to appear, so its
    // state is polled for up to three seconds.
    QTest::mouseMove(dialog.GetControl(kKindButton, QStringLiteral("ok")), QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->State() == controls::CXInfoTip::kShown; }, 3000));
    EXPECT_EQ(tip->Text(), QStringLiteral("Save the settings"));
}

} // namespace
