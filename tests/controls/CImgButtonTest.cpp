/*
 * Tests a button that takes its size, shape and hit area from the picture of its current state,
 * with one colour of the picture counting as transparent. The fixture gives each state a disc in
 * its own colour, so a single pixel tells which picture is showing. Make has to run first in each
 * fixture test: it builds the button on the Backdrop, loads the pictures and moves the pointer
 * away. Clicks on the disc end up in the Recorder, presses on transparent corners in the Backdrop.
 */
#include "controls/CImgButton.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

using controls::CImgButton;

namespace
{

constexpr QRgb kMagenta = 0xFFFF00FF;
constexpr QRgb kBackdrop = 0xFF203040;
// Indexed by state: normal, hover, click, disable. The colours have to differ from each other,
// from the backdrop and from the transparent colour, or the pixel checks prove nothing.
const QRgb kStateColour[CImgButton::kStateCount] = {0xFFE00000, 0xFF00C000, 0xFF0000E0, 0xFF808080};

// A disc of `colour` on the transparent colour, `size` pixels square.
QImage Disc(QRgb colour, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kMagenta);
    // QPainter does not antialias unless told to, and the discs depend on that: blended edge
    // pixels would match neither colour and would stay in the mask as a rim.
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(colour));
    painter.drawEllipse(0, 0, size, size);
    return image;
}

// The dialog under the button: a plain colour that records the presses it gets.
class Backdrop : public QWidget
{
public:
    Backdrop() { resize(120, 80); }
    std::vector<QPoint> presses;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgb(kBackdrop)); }
    // The position is in the backdrop's own coordinates, which are also those of the window.
    void mousePressEvent(QMouseEvent *event) override { presses.push_back(event->position().toPoint()); }
};

struct Recorder : controls::ControlEventSink {
    std::vector<controls::ControlEvent> events;
    void OnControlEvent(const controls::ControlEvent &event) override { events.push_back(event); }
};

class ImgButton : public ::testing::Test
{
protected:
    // `states` lists the pictures to load, and `hoverSize` applies to state 1 alone. This is not
    // SetUp because the style is fixed in the constructor and differs between tests.
    void Make(CImgButton::Style style, std::initializer_list<int> states = {0, 1, 2, 3}, int hoverSize = 20)
    {
        button = new CImgButton(QStringLiteral("play"), style, &backdrop, 0xE105);
        button->setGeometry(10, 10, 1, 1); // the loader's zero-size rule; the picture sizes it
        for (int state : states)
            EXPECT_TRUE(button->SetStateImage(state, Disc(kStateColour[state], state == 1 ? hoverSize : 20),
                                              kMagenta));
        button->SetEventSink(&recorder);
        backdrop.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
        // The pointer position outlasts a test, so without this a button could start out hovered.
        QTest::mouseMove(&backdrop, QPoint(100, 70)); // pointer away from the button
    }

    // Pixel (10, 10) is the middle of a 20 pixel disc and still well inside a 24 pixel one, so it
    // works for both picture sizes.
    QRgb Centre() { return button->grab().toImage().pixel(10, 10); }
    // Takes backdrop coordinates. The button sits at (10, 10), so its centre is (20, 20) here.
    QRgb OnScreen(QPoint p) { return backdrop.grab().toImage().pixel(p); }

    // Moves the pointer onto the button's centre and lets it rest there.
    void Rest()
    {
        QTest::mouseMove(button, QPoint(10, 10));
        // Waits for the hover to be noticed, up to 2 seconds, and goes on as soon as it is.
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->IsHover(); }, 2000));
    }

    Backdrop backdrop;
    // Null until Make has run, then owned by the backdrop as its Qt parent.
    CImgButton *button = nullptr;
    Recorder recorder;
};

TEST_F(ImgButton, TakesTheSizeAndShapeOfItsPicture)
{
    Make(CImgButton::Style::Push);
    EXPECT_EQ(button->size(), QSize(20, 20));
    EXPECT_EQ(button->pos(), QPoint(10, 10));
    EXPECT_EQ(button->mask(), button->StateRegion(0));
    EXPECT_FALSE(button->mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(button->mask().contains(QPoint(10, 10)));
    // On screen: the disc, and the dialog in the corners of the picture.
    EXPECT_EQ(OnScreen(QPoint(20, 20)), kStateColour[0]);
    EXPECT_EQ(OnScreen(QPoint(10, 10)), kBackdrop);
    // x = 29 is the last column of the picture (10 + 19), so this is its top-right corner.
    EXPECT_EQ(OnScreen(QPoint(29, 10)), kBackdrop);
    backdrop.grab().save(QStringLiteral("/tmp/ctla-imgbutton-normal.png"));
}

TEST_F(ImgButton, ClickOnTransparentPixelReachesTheWidgetBelow)
{
    Make(CImgButton::Style::Push);
    // The clicks go to the window and not to the button, so that Qt looks up the widget under the
    // point and the mask decides. Events sent straight to the button would skip that step.
    QWindow *window = backdrop.windowHandle();
    // Top-left corner of the picture: magenta, outside the disc.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(11, 11));
    // Window point (11, 11) is pixel (1, 1) of the picture, about 12 pixels from the centre of a
    // disc with radius 10.
    ASSERT_EQ(backdrop.presses.size(), 1u);
    EXPECT_EQ(backdrop.presses[0], QPoint(11, 11));
    EXPECT_TRUE(recorder.events.empty());
    // The centre belongs to the button.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(backdrop.presses.size(), 1u);
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_EQ(recorder.events[0].number, 0xE105);
    EXPECT_EQ(recorder.events[0].code, controls::kNotifyClicked);
    EXPECT_EQ(recorder.events[0].source, button);
}

TEST_F(ImgButton, PressShowsTheClickPictureAndReleaseOutsideDoesNotClick)
{
    Make(CImgButton::Style::Push);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(button->CurrentState(), CImgButton::kStateClick);
    EXPECT_EQ(Centre(), kStateColour[2]);
    // Dragged off the button while held: drawn up again, and no click.
    QTest::mouseMove(button, QPoint(60, 10));
    // Normal and hover are both accepted; only the click picture has to be gone.
    EXPECT_NE(button->CurrentState(), CImgButton::kStateClick);
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(60, 10));
    EXPECT_TRUE(recorder.events.empty());
    // A full click afterwards shows that the abandoned press left nothing behind: it counts
    // exactly once.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(recorder.events.size(), 1u);
}

TEST_F(ImgButton, HoverShowsWhileThePointerRestsAndGoesWhenItLeaves)
{
    Make(CImgButton::Style::Push, {0, 1, 2, 3}, 24);
    Rest();
    EXPECT_EQ(button->CurrentState(), CImgButton::kStateHover);
    // The hover picture is larger: the button grows to it, in place.
    EXPECT_EQ(button->geometry(), QRect(10, 10, 24, 24));
    EXPECT_EQ(Centre(), kStateColour[1]);
    backdrop.grab().save(QStringLiteral("/tmp/ctla-imgbutton-hover.png"));
    QTest::mouseMove(&backdrop, QPoint(100, 70));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !button->IsHover(); }, 2000));
    EXPECT_EQ(button->CurrentState(), CImgButton::kStateNormal);
    // The size follows the picture back down, so the larger hover shape does not stick.
    EXPECT_EQ(button->geometry(), QRect(10, 10, 20, 20));
    EXPECT_EQ(OnScreen(QPoint(20, 20)), kStateColour[0]);
    // And back again on the next visit.
    Rest();
    EXPECT_EQ(Centre(), kStateColour[1]);
}

TEST_F(ImgButton, StatesWithoutPictureKeepThePreviousOne)
{
    Make(CImgButton::Style::Push, {0});
    Rest();
    EXPECT_EQ(button->CurrentState(), CImgButton::kStateHover);
    // CurrentState is the logical state and ShownState the one whose picture is drawn. They part
    // when the current state has no picture of its own.
    EXPECT_EQ(button->ShownState(), CImgButton::kStateNormal);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(button->CurrentState(), CImgButton::kStateClick);
    EXPECT_EQ(Centre(), kStateColour[0]);
    EXPECT_EQ(button->size(), QSize(20, 20));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(10, 10));
    // A missing click picture changes only the drawing; the click is still reported.
    EXPECT_EQ(recorder.events.size(), 1u);
}

TEST_F(ImgButton, DisabledShowsTheDisablePicture)
{
    Make(CImgButton::Style::Push);
    // Hovering first makes the disabled state prove that it wins over hover.
    Rest();
    button->setEnabled(false);
    EXPECT_EQ(button->CurrentState(), CImgButton::kStateDisable);
    EXPECT_EQ(Centre(), kStateColour[3]);
    QTest::mouseClick(backdrop.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(recorder.events.empty());
    button->setEnabled(true);
    // Disabling also ended the hover: the normal picture returns although the pointer has not left
    // the button.
    EXPECT_EQ(Centre(), kStateColour[0]);
}

TEST_F(ImgButton, CheckStyleShowsTheClickPictureWhileChecked)
{
    Make(CImgButton::Style::Check);
    ASSERT_TRUE(button->IsCheckStyle());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(button->GetCheck());
    ASSERT_EQ(recorder.events.size(), 1u); // the dialog still hears the click
    Rest();
    EXPECT_EQ(button->CurrentState(), CImgButton::kStateClick); // even under the pointer
    // For a check button, checked wins over both hover and disabled, so the click picture stays
    // through all the steps until the next click.
    EXPECT_EQ(Centre(), kStateColour[2]);
    button->setEnabled(false);
    EXPECT_EQ(Centre(), kStateColour[2]); // disabled and checked
    button->setEnabled(true);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_FALSE(button->GetCheck());
    EXPECT_EQ(recorder.events.size(), 2u);
    button->SetCheck(true);
    EXPECT_TRUE(button->GetCheck());
    EXPECT_EQ(recorder.events.size(), 2u); // setting the check is no click
    EXPECT_EQ(Centre(), kStateColour[2]);
}

TEST_F(ImgButton, PushStyleIgnoresSetCheck)
{
    Make(CImgButton::Style::Push);
    button->SetCheck(true);
    EXPECT_FALSE(button->GetCheck());
    EXPECT_EQ(Centre(), kStateColour[0]);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    // The click is handled but toggles nothing, so a push button stays unchecked by call and by
    // mouse alike.
    EXPECT_FALSE(button->GetCheck());
}

TEST_F(ImgButton, KeyboardSpaceClicks)
{
    Make(CImgButton::Style::Push);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    // Press and release of the key together give one report, like a mouse click.
    EXPECT_EQ(recorder.events.size(), 1u);
}

TEST(ImgButtonImages, MissingFileLeavesTheStateWithoutPicture)
{
    CImgButton button(QStringLiteral("b"), CImgButton::Style::Push);
    EXPECT_TRUE(button.SetStateImage(0, Disc(kStateColour[0], 20), kMagenta));
    // This overload reads a file. When loading fails, the picture the state already had is dropped
    // too, not kept.
    EXPECT_FALSE(button.SetStateImage(0, QStringLiteral("/nonexistent/normal.bmp"), kMagenta));
    EXPECT_FALSE(button.HasStateImage(0));
    EXPECT_TRUE(button.StateRegion(0).isEmpty());
    // States run from 0 to 3, so 4 and -1 are the nearest invalid values on either side.
    EXPECT_FALSE(button.SetStateImage(4, Disc(kStateColour[0], 20), kMagenta));
    EXPECT_FALSE(button.SetStateImage(-1, Disc(kStateColour[0], 20), kMagenta));
}

TEST(ImgButtonImages, StateRectanglesAndAllTransparentPicture)
{
    CImgButton button(QStringLiteral("b"), CImgButton::Style::Push);
    // Width and height differ, so a mix-up of the two would show.
    QImage empty(8, 6, QImage::Format_RGB32);
    empty.fill(kMagenta);
    ASSERT_TRUE(button.SetStateImage(0, empty, kMagenta));
    EXPECT_EQ(button.StateRect(0), QRect(0, 0, 8, 6));
    EXPECT_EQ(button.size(), QSize(8, 6));
    // No pixel of the picture is part of the button.
    EXPECT_FALSE(button.mask().isEmpty());
    // In Qt an empty mask means no mask at all, which would make the whole rectangle clickable.
    // The mask therefore has to hold something, but lie wholly outside the button.
    EXPECT_TRUE(button.mask().intersected(button.rect()).isEmpty());
}

} // namespace
