#include "controls/CBitmapSlider.h"
#include "platform/MessageEvent.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using controls::CBitmapSlider;
using controls::SLIDER_MOVED;
using controls::SLIDER_MOVING;

namespace
{

// The tests tell the layers apart by exact colour, so these six must stay different from one
// another.
const QColor kKey(255, 0, 255);        // transparent colour of the test pictures
const QColor kChannel(90, 90, 90);     // channel body
const QColor kActive(0, 200, 0);       // active channel body
const QColor kThumb(220, 0, 0);        // thumb body
const QColor kParent(10, 40, 160);     // what lies under the slider
// Set as the slider's palette colour. If the slider filled its own background, this would appear
// where the tests expect the parent's colour.
const QColor kBackground(240, 240, 0); // the slider's own background colour

// A picture of `size` in `body`, framed by one pixel of the key colour so
// that transparency shows at its edge.
QImage Picture(QSize size, const QColor &body, bool keyedFrame)
{
    // This format has no alpha, so transparency can come only from the key colour. With a frame, a
    // 10 x 20 picture keeps an 8 x 18 body.
    QImage image(size, QImage::Format_RGB32);
    image.fill(keyedFrame ? kKey : body);
    if (keyedFrame) {
        QPainter painter(&image);
        painter.fillRect(QRect(QPoint(1, 1), size - QSize(2, 2)), body);
    }
    return image;
}

// A copy of one received event, because Qt deletes a posted event once it has been delivered.
struct Message {
    int type;
    std::intptr_t number;
    std::intptr_t position;
};

// The slider's parent: paints itself in kParent and records the slider
// messages it receives.
class Parent : public QWidget
{
public:
    Parent()
    {
        // Makes Qt fill the widget with the palette's window colour, which is what shows through
        // transparent parts of the slider.
        setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, kParent);
        setPalette(palette);
        resize(400, 260);
    }
    std::vector<Message> messages;
    // Key presses that reached the parent. Qt hands a key event on to the parent when the focused
    // widget ignores it, so a count above 0 means the slider let one through.
    int keys = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Type(SLIDER_MOVING) || event->type() == QEvent::Type(SLIDER_MOVED)) {
            // The cast relies on the type check above: these two event types carry a MessageEvent.
            auto *message = static_cast<platform::MessageEvent *>(event);
            messages.push_back({message->Message(), message->First(), message->Second()});
            return true;
        }
        if (event->type() == QEvent::KeyPress)
            ++keys;
        return QWidget::event(event);
    }
};

// Gives each test a fresh slider with a track as long as its range, so one value is one pixel and
// the thumb's centre is at value + 5. That keeps the expected numbers in the tests easy to work
// out.
class BitmapSlider : public ::testing::Test
{
protected:
    // A 200 x 20 channel with a 10 x 20 thumb at (10, 10) in its parent:
    // track length 190, thumb centres from 5 to 195, range 0 to 190.
    void SetUp() override
    {
        // The parent widget owns the slider and deletes it, so the fixture has no clean-up of its
        // own.
        slider = new CBitmapSlider(&parent);
        slider->move(10, 10);
        slider->SetControlNumber(0xE805);
        QPalette palette;
        palette.setColor(QPalette::Window, kBackground);
        slider->setPalette(palette);
        // Nothing here resizes the slider; the tests rely on it taking 200 x 20 from this picture.
        // The empty second image means there is no active channel.
        ASSERT_TRUE(slider->SetChannelImages(Picture({200, 20}, kChannel, false), QImage(), false, kKey));
        ASSERT_TRUE(slider->SetThumbImage(Picture({10, 20}, kThumb, true), true, kKey));
        slider->SetValueRange(0, 190);
        slider->EnableFocusFrame(false, false); // as the skin sets it up
        parent.show();
        // A widget gets keyboard focus only in the active window, and several tests check the
        // focus.
        QApplication::setActiveWindow(&parent);
    }

    // Flushes the messages still queued for the parent, then swaps the record with an empty one,
    // so a second call returns only what came after the first.
    std::vector<Message> Delivered()
    {
        QCoreApplication::sendPostedEvents(&parent);
        std::vector<Message> out;
        out.swap(parent.messages);
        return out;
    }

    // Renders the parent with its children afresh into an image, so it shows the current state
    // whatever has been repainted on the display.
    QImage Screen() { return parent.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // Colour at x of the slider's row y, in slider coordinates.
    QColor At(const QImage &screen, int x, int y = 10)
    {
        return screen.pixelColor(slider->x() + x, slider->y() + y);
    }
    // Centre of the thumb as seen: the middle of the run of thumb pixels.
    int ThumbSeenAt(const QImage &screen, int y = 10)
    {
        // The thumb's frame is transparent, so only its body counts. At centre 5 the body covers 1
        // to 8, and (1 + 8 + 1) / 2 gives 5. Without a thumb pixel the result is -1.
        int first = -1, last = -1;
        for (int x = 0; x < slider->width(); ++x) {
            if (At(screen, x, y) == kThumb) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return first < 0 ? -1 : (first + last + 1) / 2;
    }

    Parent parent;
    CBitmapSlider *slider = nullptr;
};

TEST_F(BitmapSlider, PixelAndValueFormulas)
{
    // The value -50 gives pixel -45: the conversion itself does not limit values to the range.
    struct Case {
        int value;
        int pixel;
    } cases[] = {{0, 5}, {95, 100}, {190, 195}, {-50, 5 - 50}, {1, 6}};
    for (const Case &c : cases)
        EXPECT_EQ(slider->PixelOfValue(c.value), c.pixel) << c.value;
    // Now a pixel stands for more than one value: 500 * 190 / 1000 is 95, while 999 gives 189.81
    // and is cut to 189.
    slider->SetValueRange(0, 1000);
    EXPECT_EQ(slider->PixelOfValue(500), 5 + 95);
    EXPECT_EQ(slider->PixelOfValue(999), 5 + 189); // truncated
    EXPECT_EQ(slider->ValueOfPixel(5), 0);
    EXPECT_EQ(slider->ValueOfPixel(100), 500);
    EXPECT_EQ(slider->ValueOfPixel(195), 1000);
    // Large ranges do not overflow: three hours in milliseconds.
    slider->SetValueRange(0, 3 * 3600 * 1000);
    EXPECT_EQ(slider->PixelOfValue(3 * 3600 * 1000), 195);
}

TEST_F(BitmapSlider, SetValueLimitsToTheRange)
{
    struct Case {
        int value;
        int expected;
    } cases[] = {{50, 50}, {191, 190}, {100000, 190}, {-1, 0}, {INT_MIN, 0}};
    for (const Case &c : cases) {
        slider->SetValue(c.value);
        EXPECT_EQ(slider->GetValue(), c.expected) << c.value;
    }
    slider->SetValue(150);
    // Shrinking the range must also pull the present value in, here from 150 to 100.
    slider->SetValueRange(0, 100);
    EXPECT_EQ(slider->GetValue(), 100);
}

TEST_F(BitmapSlider, EmptyRangeAndShortChannelKeepTheThumbAtTheStart)
{
    // 0 to 0: the position slider before a recording opens.
    slider->SetValueRange(0, 0);
    slider->SetValue(5000);
    EXPECT_EQ(slider->GetValue(), 0);
    // The range has length 0, so the conversion must not divide by it; the thumb rests at half its
    // width.
    EXPECT_EQ(slider->PixelOfValue(0), 5);
    EXPECT_EQ(slider->ValueOfPixel(150), 0);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(150, 10));
    QTest::mouseMove(slider, QPoint(180, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(180, 10));
    auto messages = Delivered();
    // The press and the move change nothing, so no moving message is sent, but the release still
    // reports the end of the drag.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, SLIDER_MOVED);
    EXPECT_EQ(messages[0].position, 0);
    EXPECT_EQ(ThumbSeenAt(Screen()), 5);

    // A channel no longer than the thumb plus the margins.
    ASSERT_TRUE(slider->SetChannelImages(Picture({8, 20}, kChannel, false), QImage(), false, kKey));
    slider->SetValueRange(0, 100);
    // With no margins the track length is 8 - 10 = -2, which leaves the thumb no way to go.
    slider->SetThumbMargins(0, 0, 0, 0);
    slider->SetValue(60);
    // The value 60 is kept even though the thumb cannot show it.
    EXPECT_EQ(slider->PixelOfValue(60), 5);
    EXPECT_EQ(slider->ValueOfPixel(7), 0);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(6, 10));
    QTest::mouseMove(slider, QPoint(2, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(2, 10));
    // Nothing can move: the press only reports the end of the drag.
    messages = Delivered();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, SLIDER_MOVED);
    EXPECT_EQ(messages[0].position, 60);
}

TEST_F(BitmapSlider, ClickOnTheChannelJumpsThenReportsOnRelease)
{
    slider->SetValue(20);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(120, 10));
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_TRUE(slider->hasFocus());
    // The thumb's centre jumps to the pointer, and 120 - 5 gives 115.
    EXPECT_EQ(slider->GetValue(), 115);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(120, 10));
    EXPECT_FALSE(slider->IsDragging());
    const auto messages = Delivered();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].type, SLIDER_MOVING);
    EXPECT_EQ(messages[0].number, 0xE805);
    EXPECT_EQ(messages[0].position, 115);
    EXPECT_EQ(messages[1].type, SLIDER_MOVED);
    EXPECT_EQ(messages[1].number, 0xE805);
    EXPECT_EQ(messages[1].position, 115);
    EXPECT_EQ(ThumbSeenAt(Screen()), 120);
}

// Near its home value the thumb snaps to it; a double-click goes back to it
// and reports the move as a drag that ended there.
TEST_F(BitmapSlider, SnapsToItsHomeAndADoubleClickGoesBack)
{
    slider->SetHome(95, 6); // pixel 100
    for (const auto &[pixel, value] : {std::pair{103, 95}, std::pair{94, 95}, std::pair{110, 105}}) {
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(pixel, 10));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(pixel, 10));
        EXPECT_EQ(slider->GetValue(), value) << "at pixel " << pixel;
    }
    Delivered();
    QTest::mouseDClick(slider, Qt::LeftButton, {}, QPoint(180, 10));
    EXPECT_EQ(slider->GetValue(), 95);
    const auto messages = Delivered();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.back().type, SLIDER_MOVED);
    EXPECT_EQ(messages.back().position, 95);
}

TEST_F(BitmapSlider, DragKeepsTheGrabPointAndStopsAtTheEnds)
{
    slider->SetValue(50); // centre 55, thumb pixels 50 to 59
    // Three pixels right of the centre. The drag must keep this distance, or the thumb would jump
    // on the first move.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(58, 10));
    EXPECT_EQ(slider->GetValue(), 50) << "a press on the thumb does not move it";
    EXPECT_TRUE(Delivered().empty());

    std::vector<int> expected;
    for (int x = 68; x <= 98; x += 10) {
        QTest::mouseMove(slider, QPoint(x, 10));
        // Takes off the grab distance of 3 and then half the thumb, 5: the pointer at 68 puts the
        // centre at 65 and the value at 60.
        expected.push_back(x - 3 - 5);
        EXPECT_EQ(slider->GetValue(), x - 3 - 5);
    }
    // Far past the end, and along it: one more message, then none.
    QTest::mouseMove(slider, QPoint(390, 10));
    expected.push_back(190);
    QTest::mouseMove(slider, QPoint(395, 10));
    // Back towards the slider but, less the grab distance, still beyond the last centre at 195, so
    // the value stays 190 and nothing is sent.
    QTest::mouseMove(slider, QPoint(300, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(300, 10));
    const auto messages = Delivered();
    // Four moves inside the track and one to its end, plus the message for the release.
    ASSERT_EQ(messages.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(messages[i].type, SLIDER_MOVING);
        EXPECT_EQ(messages[i].position, expected[i]);
    }
    EXPECT_EQ(messages.back().type, SLIDER_MOVED);
    EXPECT_EQ(messages.back().position, 190);
    EXPECT_EQ(ThumbSeenAt(Screen()), 195);

    // And back past the start.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(195, 10));
    QTest::mouseMove(slider, QPoint(-100, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(-100, 10));
    EXPECT_EQ(slider->GetValue(), 0);
    EXPECT_EQ(ThumbSeenAt(Screen()), 5);
}

TEST_F(BitmapSlider, MovesThatDoNotChangeThePositionPostNothing)
{
    // 21 positions over 190 pixels: many pixels share one position.
    slider->SetValueRange(1, 21);
    slider->SetValue(11);
    // Twenty steps over 190 pixels make 9.5 pixels a step, and value 11 is at pixel 100. Pixel 108
    // gives 103 * 20 / 190 = 10.84, cut to 10 steps, so the value stays 11. Rounding to the
    // nearest would reach 12 at pixel 105 and post a message.
    const int centre = slider->PixelOfValue(11);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(centre, 10));
    for (int x = centre + 1; x < centre + 9; ++x)
        QTest::mouseMove(slider, QPoint(x, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(centre + 8, 10));
    const auto messages = Delivered();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, SLIDER_MOVED);
    EXPECT_EQ(messages[0].position, 11);
}

TEST_F(BitmapSlider, VerticalSliderWorksAlongY)
{
    // The fixture's pictures lie flat, so both are replaced by upright ones. The track is again
    // 200 - 10 = 190 long, and the formulas give the same numbers along y.
    slider->SetVertical(true);
    ASSERT_TRUE(slider->SetChannelImages(Picture({20, 200}, kChannel, false),
                                         Picture({20, 200}, kActive, false), false, kKey));
    ASSERT_TRUE(slider->SetThumbImage(Picture({20, 10}, kThumb, true), true, kKey));
    slider->SetThumbMargins(0, 0, 0, 0);
    EXPECT_EQ(slider->PixelOfValue(95), 100);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(3, 150));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(3, 150));
    EXPECT_EQ(slider->GetValue(), 145);
    const auto messages = Delivered();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].position, 145);
    const QImage screen = Screen();
    // The second number is the place across the slider and the third the place along it. The thumb
    // covers 145 to 154.
    EXPECT_EQ(At(screen, 10, 150), kThumb);
    EXPECT_EQ(At(screen, 10, 100), kActive); // from the top down to the thumb
    EXPECT_EQ(At(screen, 10, 180), kChannel);
}

TEST_F(BitmapSlider, RangeModeKeepsTheThumbsApart)
{
    slider->SetRangeMode(true);
    // One pixel now stands for 100, so the gap of 1000 kept between the two values equals the
    // thumb's width of 10 pixels.
    slider->SetValueRange(0, 19000);
    slider->SetValue(15000);
    slider->SetLowerValue(2000);
    EXPECT_EQ(slider->GetLowerValue(), 2000);
    // Too close to the upper value, so it is limited to 15000 - 1000.
    slider->SetLowerValue(14500);
    EXPECT_EQ(slider->GetLowerValue(), 14000);
    // The limit works the other way too: with the lower value at 14000 the upper one cannot be
    // below 15000.
    slider->SetValue(14200);
    EXPECT_EQ(slider->GetValue(), 15000);
    slider->SetLowerValue(-5);
    EXPECT_EQ(slider->GetLowerValue(), 0);

    // Drag the lower thumb (at 0, centre 5) onto the upper one: it stops
    // 1000 below it. The upper thumb stays.
    slider->SetLowerValue(4000);
    // Pixel 45, the thumb's centre, so the drag starts without a grab distance.
    const int lower = slider->PixelOfValue(4000);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(lower, 10));
    QTest::mouseMove(slider, QPoint(slider->PixelOfValue(15000), 10));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->PixelOfValue(15000), 10));
    EXPECT_EQ(slider->GetLowerValue(), 14000);
    EXPECT_EQ(slider->GetValue(), 15000);
    auto messages = Delivered();
    // One mouse move and one release make two messages, and both carry the lower value because
    // that thumb is being dragged.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].type, SLIDER_MOVING);
    EXPECT_EQ(messages[0].position, 14000);
    EXPECT_EQ(messages[1].type, SLIDER_MOVED);
    EXPECT_EQ(messages[1].position, 14000);

    // The upper thumb reports its own value.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->PixelOfValue(15000), 10));
    QTest::mouseMove(slider, QPoint(195, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(195, 10));
    messages = Delivered();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].type, SLIDER_MOVED);
    EXPECT_EQ(messages[1].position, 19000);

    // A press on neither thumb drags nothing and reports nothing.
    slider->SetLowerValue(0);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(100, 10));
    QTest::mouseMove(slider, QPoint(120, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(120, 10));
    EXPECT_TRUE(Delivered().empty());
    EXPECT_EQ(slider->GetLowerValue(), 0);
    EXPECT_EQ(slider->GetValue(), 19000);
}

TEST_F(BitmapSlider, ActiveChannelRunsToTheThumb)
{
    ASSERT_TRUE(slider->SetChannelImages(Picture({200, 20}, kChannel, false),
                                         Picture({200, 20}, kActive, false), false, kKey));
    slider->SetValue(95); // centre 100
    QImage screen = Screen();
    EXPECT_EQ(At(screen, 10), kActive);
    // The thumb covers 95 to 104, so 94 is the last pixel before it and the active channel must
    // reach that far.
    EXPECT_EQ(At(screen, 94), kActive);
    EXPECT_EQ(At(screen, 120), kChannel);
    EXPECT_EQ(ThumbSeenAt(screen), 100);

    slider->SetRangeMode(true);
    slider->SetValueRange(0, 19000);
    slider->SetValue(15000);
    slider->SetLowerValue(5000);
    screen = Screen();
    // The centres are at 55 and 155, and the active picture shows between them, not from the start
    // as with a single thumb.
    const int lower = slider->PixelOfValue(5000), upper = slider->PixelOfValue(15000);
    EXPECT_EQ(At(screen, lower - 10), kChannel);
    EXPECT_EQ(At(screen, (lower + upper) / 2), kActive);
    EXPECT_EQ(At(screen, upper + 10), kChannel);
    EXPECT_EQ(At(screen, lower), kThumb);
    EXPECT_EQ(At(screen, upper), kThumb);
    QImage(screen).save(QStringLiteral("/tmp/ctlb-slider-range.png"));
}

TEST_F(BitmapSlider, DisabledSliderIgnoresTheMouseAndShowsOnlyTheChannel)
{
    // An active picture is set on purpose, so that the checks below can show it is not drawn while
    // the slider is disabled.
    ASSERT_TRUE(slider->SetChannelImages(Picture({200, 20}, kChannel, false),
                                         Picture({200, 20}, kActive, false), false, kKey));
    slider->SetValue(95);
    slider->setEnabled(false);
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(slider->GetValue(), 95);
    EXPECT_TRUE(Delivered().empty());
    const QImage screen = Screen();
    EXPECT_EQ(ThumbSeenAt(screen), -1);
    for (int x : {10, 100, 190})
        EXPECT_EQ(At(screen, x), kChannel) << x;
}

TEST_F(BitmapSlider, TransparentPartsShowTheParentAndNoStaleThumb)
{
    // A channel with a keyed frame, transparent; its inside stays.
    ASSERT_TRUE(slider->SetChannelImages(Picture({200, 20}, kChannel, true), QImage(), true, kKey));
    slider->SetValue(0);
    // In the first row and column both pictures have the key colour, so two transparent layers lie
    // over each other there and the parent must come through.
    QImage screen = Screen();
    EXPECT_EQ(At(screen, 100, 0), kParent);
    EXPECT_EQ(At(screen, 100, 10), kChannel);
    // The thumb's keyed frame shows the channel below it.
    EXPECT_EQ(At(screen, 0, 10), kParent);
    EXPECT_EQ(At(screen, 5, 10), kThumb);
    EXPECT_EQ(At(screen, 5, 0), kParent);

    // No channel at all: the thumb moves over the parent and leaves nothing.
    ASSERT_TRUE(slider->SetChannelImages(QImage(), QImage(), false, kKey));
    // Without a channel picture there is none to take a size from, so the track gets its length of
    // 190 back by hand.
    slider->resize(200, 20);
    screen = Screen();
    EXPECT_EQ(ThumbSeenAt(screen), 5);
    slider->SetValue(150);
    screen = Screen();
    screen.save(QStringLiteral("/tmp/ctlb-slider-nochannel.png"));
    EXPECT_EQ(ThumbSeenAt(screen), 155);
    // Covers the thumb's old place at 0 to 9, where a stale copy would show.
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(At(screen, x), kParent) << x;
}

TEST_F(BitmapSlider, DraggedThumbLeavesNothingOnTheScreen)
{
    // What the window shows after the partial repaints of a drag, read back
    // from the window system rather than rendered afresh.
    ASSERT_TRUE(slider->SetChannelImages(QImage(), QImage(), false, kKey));
    slider->resize(200, 20);
    // Reading from the window system makes sense only once the window is on display.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    auto screen = [&] {
        // Lets the pending repaints run before the window is read; otherwise the picture could
        // still show the previous step.
        QCoreApplication::processEvents();
        return parent.screen()->grabWindow(parent.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // At value 0 this is the thumb's centre, so the grab distance is 0 and the centre must follow
    // the pointer exactly.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(5, 10));
    screen();
    QImage shown;
    // A step of 7 is smaller than the thumb's width of 10, so its old and new places overlap in
    // each repaint.
    for (int x = 10; x <= 150; x += 7) {
        QTest::mouseMove(slider, QPoint(x, 10));
        shown = screen();
        ASSERT_FALSE(shown.isNull());
        ASSERT_EQ(ThumbSeenAt(shown), x);
        // The thumb starts at x - 5, and everything left of it has been passed and must show the
        // parent again.
        for (int left = 0; left < x - 5; ++left)
            ASSERT_EQ(At(shown, left), kParent) << left << " with the thumb at " << x;
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(150, 10));
    shown.save(QStringLiteral("/tmp/ctlb-slider-dragged.png"));
}

TEST_F(BitmapSlider, LoadsImagesFromFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString channel = dir.filePath(QStringLiteral("channel.bmp"));
    const QString thumb = dir.filePath(QStringLiteral("thumb.bmp"));
    ASSERT_TRUE(Picture({300, 16}, kChannel, false).save(channel));
    // An 8-bit indexed thumb whose key colour is taken from its pixel (0, 0).
    QImage indexed = Picture({12, 16}, kThumb, true).convertToFormat(QImage::Format_Indexed8);
    ASSERT_TRUE(indexed.save(thumb));

    EXPECT_FALSE(
        slider->LoadChannelImages(dir.filePath(QStringLiteral("missing.bmp")), QString(), false, kKey));
    // A missing active picture fails the whole call even when the channel itself can be read.
    EXPECT_FALSE(
        slider->LoadChannelImages(channel, dir.filePath(QStringLiteral("missing.bmp")), false, kKey));
    ASSERT_TRUE(slider->LoadChannelImages(channel, QString(), false, kKey));
    EXPECT_EQ(slider->size(), QSize(300, 16));
    EXPECT_EQ(slider->pos(), QPoint(10, 10));
    EXPECT_FALSE(slider->LoadThumbImage(dir.filePath(QStringLiteral("missing.bmp")), true, kKey));
    // An invalid colour together with a point asks for the key colour to be read from the picture;
    // pixel (0, 0) lies in the keyed frame.
    ASSERT_TRUE(slider->LoadThumbImage(thumb, true, QColor(), QPoint(0, 0)));
    slider->SetValue(0);
    const QImage screen = Screen();
    EXPECT_EQ(At(screen, 0, 8), kChannel); // the keyed frame is transparent
    EXPECT_EQ(At(screen, 6, 8), kThumb);

    // A channel that failed to load: the client size stands in for it.
    auto *bare = new CBitmapSlider(&parent);
    bare->resize(120, 20);
    EXPECT_FALSE(
        bare->LoadChannelImages(dir.filePath(QStringLiteral("missing.bmp")), QString(), false, kKey));
    ASSERT_TRUE(bare->LoadThumbImage(thumb, true, kKey));
    // The range was not set on this slider, so its default must end at 100: the thumb is 12 wide
    // and its last centre is at 120 - 6 = 114.
    EXPECT_EQ(bare->PixelOfValue(100), 120 - 6);
    // With no channel path everything is released and that is success.
    EXPECT_TRUE(slider->LoadChannelImages(QString(), QString(), false, kKey));
}

TEST_F(BitmapSlider, KeysStayWithTheSliderButTabMovesOn)
{
    auto *next = new QLineEdit(&parent);
    next->move(10, 50);
    next->show();
    slider->setFocus();
    ASSERT_TRUE(slider->hasFocus());
    // The usual dialog keys are among these; if they reached the parent, a press meant for the
    // slider could act on the window.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Left, Qt::Key_Right, Qt::Key_Space})
        QTest::keyClick(slider, key);
    EXPECT_EQ(parent.keys, 0);
    EXPECT_EQ(slider->GetValue(), 0) << "the slider handles no key itself";
    QTest::keyClick(slider, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
}

TEST_F(BitmapSlider, FocusFrameShowsOnlyWithFocusWhenEnabled)
{
    slider->SetValue(100);
    slider->EnableFocusFrame(true);
    slider->setFocus();
    ASSERT_TRUE(slider->hasFocus());
    // Counts the pixels of the top row that differ from the channel. The thumb covers 100 to 109
    // at this value, so columns 20 to 89 are clear of it.
    auto frameChanged = [&] {
        const QImage screen = Screen();
        int changed = 0;
        for (int x = 20; x < 90; ++x)
            changed += At(screen, x, 0) != kChannel;
        return changed;
    };
    // A loose limit, so the test does not depend on the exact pattern of the frame.
    EXPECT_GT(frameChanged(), 10);
    slider->EnableFocusFrame(false);
    EXPECT_EQ(frameChanged(), 0);
    slider->EnableFocusFrame(true);
    // The frame is still enabled here, so its absence comes from the lost focus alone.
    slider->clearFocus();
    EXPECT_EQ(frameChanged(), 0);
}

} // namespace

namespace
{

TEST_F(BitmapSlider, MarksAndTheHighlightAreDrawnAtTheirValuesUnderTheThumb)
{
    const QColor mark = QColor::fromRgba(CBitmapSlider::kDefaultMarkColour);
    slider->SetValue(0); // thumb centre at 5
    // 500 lies beyond the range and 0 lies under the thumb, so the list need not hold only marks
    // that can be seen.
    slider->SetMarks({50, 120, 500, 0});
    QImage screen = Screen();
    for (int value : {50, 120})
        EXPECT_EQ(At(screen, slider->PixelOfValue(value)), mark) << value;
    EXPECT_EQ(At(screen, slider->PixelOfValue(85)), kChannel);
    EXPECT_EQ(At(screen, slider->PixelOfValue(0)), kThumb); // the thumb covers a mark under it

    // A band from 60 to 100, half as high as the channel, the marks over it.
    slider->SetMarks({});
    // The band runs from pixel 65 to 105; the checks at values 50 and 110 fall just outside it.
    slider->SetHighlight(60, 100);
    screen = Screen();
    const QColor band = At(screen, slider->PixelOfValue(80));
    EXPECT_NE(band, kChannel);
    EXPECT_GT(band.red(), band.blue()); // the warning colour, not the accent
    // Row 1 is near the top edge, above a band of half the channel's height.
    EXPECT_EQ(At(screen, slider->PixelOfValue(80), 1), kChannel); // not the channel's full height
    EXPECT_EQ(At(screen, slider->PixelOfValue(50)), kChannel);
    EXPECT_EQ(At(screen, slider->PixelOfValue(110)), kChannel);
    slider->ClearHighlight();
    EXPECT_EQ(At(Screen(), slider->PixelOfValue(80)), kChannel);

    // A disabled slider shows neither.
    slider->SetMarks({50});
    slider->setEnabled(false);
    EXPECT_EQ(At(Screen(), slider->PixelOfValue(50)), kChannel);
}

} // namespace
