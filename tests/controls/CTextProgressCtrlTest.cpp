/*
 * Checks a progress control that draws its window text and percentage over a bar, both through its
 * getters and by reading back painted pixels. Value tests use newly made controls, while painting
 * tests use the fixture's control, which sits on a dialog of a known colour. Those set the state
 * first, then grab an image and count or probe exact colours in it. The marquee test also lets the
 * event loop run, so that the block moves by itself.
 */
#include "controls/CTextProgressCtrl.h"

#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using controls::CTextProgressCtrl;

namespace
{

// The five colours differ and have full alpha, so a whole QRgb read from a grabbed image can be
// compared with them directly.
constexpr QRgb kBar = 0xFFC00000;
constexpr QRgb kBack = 0xFF0000C0;
constexpr QRgb kText = 0xFFFFFF00;   // over the background
constexpr QRgb kOnBar = 0xFF00FFFF;  // over the bar
constexpr QRgb kDialog = 0xFF306030; // what lies under the control

// Fills itself with one colour, so that pixels the control leaves unpainted can be recognised in a
// grab.
class Dialog : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgb(kDialog)); }
};

// Gives each test a shown 200 x 24 control with four explicit colours. Less the 2-pixel edge on
// each side, 196 x 20 pixels remain for bar and text, and the expected coordinates below are
// worked out from that.
class TextProgress : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog.resize(240, 60);
        // The dialog is the parent and deletes the control, so the fixture has no clean-up of its
        // own.
        bar = new CTextProgressCtrl(&dialog);
        bar->setGeometry(10, 10, 200, 24);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        font.setStyleStrategy(QFont::NoAntialias); // every text pixel in one of the two colours
        bar->setFont(font);
        bar->SetBarColor(QColor::fromRgb(kBar));
        bar->SetBkColor(QColor::fromRgb(kBack));
        bar->SetTextColor(QColor::fromRgb(kText));
        bar->SetTextBkColor(QColor::fromRgb(kOnBar));
        dialog.show();
        // A fatal failure here makes gtest skip the test body, so no test reads pixels of a window
        // that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // The control as it shows on the dialog.
    QImage Shot(const char *name = nullptr)
    {
        // Grabbing the dialog's area rather than the control itself keeps the dialog's fill in the
        // image. Coordinates in the result start at the control's top-left corner.
        const QImage image = dialog.grab(bar->geometry()).toImage();
        if (name)
            image.save(QStringLiteral("/tmp/ctla-progress-%1.png").arg(QLatin1String(name)));
        return image;
    }

    // Counts exact matches only. QRect's right() and bottom() are the last column and row inside
    // it, hence the <= in both loops; the area must lie within the image.
    int Count(const QImage &image, QRgb colour, const QRect &area)
    {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    }

    Dialog dialog;
    CTextProgressCtrl *bar = nullptr;
};

TEST_F(TextProgress, DefaultsAndPreviousValues)
{
    // A separate control without a parent, because SetUp has already replaced the colours of the
    // fixture's one.
    CTextProgressCtrl fresh;
    EXPECT_EQ(fresh.GetRange(), (CTextProgressCtrl::Range{0, 100}));
    EXPECT_EQ(fresh.GetPos(), 0);
    EXPECT_TRUE(fresh.GetShowText());
    EXPECT_EQ(fresh.GetTextAlign(), CTextProgressCtrl::kAlignCentre);
    EXPECT_EQ(fresh.GetMarqueeOptions(), 20);
    // The return value is the former step, so this checks the default of 10.
    EXPECT_EQ(fresh.SetStep(5), 10);
    // Unset colours follow the palette.
    EXPECT_EQ(fresh.GetBarColor(), fresh.palette().color(QPalette::Highlight));
    EXPECT_EQ(fresh.GetBkColor(), fresh.palette().color(QPalette::Button));
    EXPECT_EQ(fresh.GetTextColor(), fresh.palette().color(QPalette::WindowText));
    EXPECT_EQ(fresh.GetTextBkColor(), fresh.palette().color(QPalette::Base));
    // Each setter gives back what was there before, unset included.
    EXPECT_FALSE(fresh.SetTextColor(Qt::red).isValid());
    EXPECT_EQ(fresh.SetTextColor(QColor()), QColor(Qt::red));
    EXPECT_EQ(fresh.GetTextColor(), fresh.palette().color(QPalette::WindowText));
    EXPECT_FALSE(fresh.SetTextBkColor(Qt::green).isValid());
    EXPECT_EQ(fresh.SetTextBkColor(Qt::blue), QColor(Qt::green));
    EXPECT_TRUE(fresh.SetShowText(false));
    EXPECT_FALSE(fresh.SetShowText(true));
    EXPECT_EQ(fresh.SetTextAlign(CTextProgressCtrl::kAlignRight), CTextProgressCtrl::kAlignCentre);
    EXPECT_EQ(fresh.SetMarqueeOptions(30), 20);
    EXPECT_EQ(fresh.SetRange(10, 20), (CTextProgressCtrl::Range{0, 100}));
    EXPECT_EQ(fresh.GetPos(), 10); // kept inside the new range
    EXPECT_EQ(fresh.SetPos(15), 10);
    EXPECT_EQ(fresh.OffsetPos(3), 15);
    EXPECT_EQ(fresh.GetPos(), 18);
}

TEST_F(TextProgress, PositionIsLimitedAndStepWraps)
{
    struct Case {
        const char *what;
        std::function<void(CTextProgressCtrl &)> act;
        int expected;
    };
    // Range 0 to 100 and step 10 apply unless a case changes them. A step past an end carries the
    // excess over: 95 + 10 = 105 gives 5, and 5 - 10 = -5 gives 95. Setting or offsetting stops at
    // the limit instead, even where 95 + INT_MAX does not fit an int. In marquee mode the limit is
    // 100 plus the block's percentage, so 500 ends at 120 or 150.
    const Case cases[] = {
        {"above the maximum", [](CTextProgressCtrl &c) { c.SetPos(150); }, 100},
        {"below the minimum", [](CTextProgressCtrl &c) { c.SetPos(-5); }, 0},
        {"offset past the end", [](CTextProgressCtrl &c) { c.SetPos(95), c.OffsetPos(20); }, 100},
        {"offset overflowing", [](CTextProgressCtrl &c) { c.SetPos(95), c.OffsetPos(INT_MAX); }, 100},
        {"step", [](CTextProgressCtrl &c) { c.SetPos(30), c.StepIt(); }, 40},
        {"step wraps at the end", [](CTextProgressCtrl &c) { c.SetPos(95), c.StepIt(); }, 5},
        {"negative step wraps at the start",
         [](CTextProgressCtrl &c) { c.SetStep(-10), c.SetPos(5), c.StepIt(); }, 95},
        {"empty range: step does nothing",
         [](CTextProgressCtrl &c) { c.SetRange(7, 7), c.SetPos(7), c.StepIt(); }, 7},
        {"marquee stretches the end by the block",
         [](CTextProgressCtrl &c) { c.SetMarquee(true, 1000), c.SetPos(500); }, 120},
        {"marquee block of 50",
         [](CTextProgressCtrl &c) { c.SetMarqueeOptions(50), c.SetMarquee(true, 1000), c.SetPos(500); }, 150},
    };
    // A new control for each case keeps a changed range, step or marquee from reaching the next
    // one.
    for (const Case &c : cases) {
        CTextProgressCtrl control;
        c.act(control);
        EXPECT_EQ(control.GetPos(), c.expected) << c.what;
    }
}

TEST_F(TextProgress, TextIsTheWindowTextAndThePercentage)
{
    struct Case {
        const char *windowText;
        int pos;
        bool percent;
        const char *expected;
    };
    const Case cases[] = {
        {"", 50, true, "50%"},
        {"Formatting ", 50, true, "Formatting 50%"},
        {"Formatting", 0, true, "Formatting0%"},
        {"Done ", 100, true, "Done 100%"},
        {"", 33, false, ""},
        // A window text is never a format: its own % signs stay as they are.
        {"%s %d %n ", 7, true, "%s %d %n 7%"},
        {"100%% ", 1, true, "100%% 1%"},
    };
    // The control is shared between cases, so each one sets text, percentage switch and position.
    // The percentage follows the window text with nothing between: "Formatting" at 0 gives
    // "Formatting0%", and a space has to come from the window text.
    for (const Case &c : cases) {
        bar->SetWindowText(QString::fromUtf8(c.windowText));
        bar->SetShowText(c.percent);
        bar->SetPos(c.pos);
        EXPECT_EQ(bar->DrawnText(), QString::fromUtf8(c.expected)) << c.windowText << " " << c.pos;
    }
    // With the range 0 to 100 position and percentage were the same number; here 2 of 3 has to be
    // converted.
    bar->SetRange(0, 3);
    bar->SetShowText(true);
    bar->SetWindowText(QString());
    bar->SetPos(2);
    EXPECT_EQ(bar->DrawnText(), QStringLiteral("67%")); // 66.7 rounds up
}

TEST_F(TextProgress, PaintsBarBackgroundAndTextInTheirColours)
{
    bar->SetPos(50);
    const QImage image = Shot("half");
    // Inside the edge (2 pixels), the bar covers the first half of 196 pixels.
    const QRect barArea(2, 2, 98, 20);
    // Starts where the bar ends, at 2 + 98 = 100, and takes the other 98 of the 196 pixels.
    const QRect backArea(100, 2, 98, 20);
    // Both probes lie near opposite corners, clear of the centred text, so they see plain fill.
    EXPECT_EQ(image.pixel(3, 3), kBar);
    EXPECT_EQ(image.pixel(196, 20), kBack);
    // Each part holds only its fill and its own text colour.
    const int barPixels = Count(image, kBar, barArea) + Count(image, kOnBar, barArea);
    const int backPixels = Count(image, kBack, backArea) + Count(image, kText, backArea);
    // Each area has 98 * 20 = 1960 pixels. Equality means that no third colour occurs, such as a
    // blended text edge, which is why the fixture turns antialiasing off.
    EXPECT_EQ(barPixels, barArea.width() * barArea.height());
    EXPECT_EQ(backPixels, backArea.width() * backArea.height());
    // The centred "50%" spans both parts.
    EXPECT_GT(Count(image, kOnBar, barArea), 10);
    EXPECT_GT(Count(image, kText, backArea), 10);
    // The text colour changes exactly at the end of the bar, even where that cuts through a
    // character.
    EXPECT_EQ(Count(image, kText, barArea), 0);
    EXPECT_EQ(Count(image, kOnBar, backArea), 0);
}

TEST_F(TextProgress, TextAlignment)
{
    // Position 0 leaves no bar, so the whole text has the one colour that the column scan looks
    // for.
    bar->SetPos(0);
    bar->SetWindowText(QStringLiteral("abc "));
    // Returns the first and last image column holding a text pixel, or -1 for both if there is
    // none.
    auto textColumns = [&](int align) {
        bar->SetTextAlign(align);
        const QImage image = Shot();
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (Count(image, kText, QRect(x, 0, 1, image.height())) > 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return std::pair(first, last);
    };
    const auto [leftFirst, leftLast] = textColumns(CTextProgressCtrl::kAlignLeft);
    const auto [centreFirst, centreLast] = textColumns(CTextProgressCtrl::kAlignCentre);
    const auto [rightFirst, rightLast] = textColumns(CTextProgressCtrl::kAlignRight);
    // The bounds leave a few pixels of play for the blank space fonts keep beside their glyphs.
    EXPECT_GE(leftFirst, 4);
    EXPECT_LE(leftFirst, 6);
    EXPECT_GE(rightLast, 190);
    EXPECT_LE(rightLast, 195);
    EXPECT_NEAR((centreFirst + centreLast) / 2.0, 100.0, 3.0);
    // The three spans follow each other without overlapping, so no two alignments can give the
    // same picture.
    EXPECT_LT(leftLast, centreFirst);
    EXPECT_LT(centreLast, rightFirst);
}

TEST_F(TextProgress, EmptyRangePaintsNothing)
{
    bar->SetRange(5, 5);
    bar->SetPos(5);
    const QImage image = Shot("empty");
    // The match covers the full control, so its edge is not painted either.
    EXPECT_EQ(Count(image, kDialog, image.rect()), image.width() * image.height());
    // A reversed range counts as empty too. The geometry is unchanged, so the first image's
    // rectangle still fits the new grab.
    bar->SetRange(9, 2);
    EXPECT_EQ(Count(Shot(), kDialog, image.rect()), image.width() * image.height());
}

TEST_F(TextProgress, VerticalBarGrowsFromTheBottom)
{
    bar->setGeometry(10, 10, 24, 44);
    dialog.resize(240, 80);
    bar->SetVertical(true);
    bar->SetPos(25);
    bar->SetWindowText(QStringLiteral("up "));
    const QImage image = Shot("vertical");
    // R is 20 x 40 from (2, 2); its lowest quarter, rows 32 to 41, is the bar.
    EXPECT_EQ(image.pixel(3, 41), kBar);
    EXPECT_EQ(image.pixel(3, 32), kBar);
    // Rows 31 and 32 pin the boundary: a quarter of 40 rows is 10, and 42 - 10 = 32 is the bar's
    // top row.
    EXPECT_EQ(image.pixel(3, 31), kBack);
    EXPECT_EQ(image.pixel(3, 3), kBack);
}

TEST_F(TextProgress, MarqueeBlockRunsToAndFro)
{
    bar->SetPos(40);
    ASSERT_TRUE(bar->SetMarquee(true, 1));
    // Starting the marquee has switched the percentage off; the end of the test shows that
    // stopping it does not switch it on again.
    EXPECT_FALSE(bar->GetShowText());
    EXPECT_TRUE(bar->IsMarquee());
    // The block's end goes to 2 + 98 = 100 and its start to 100 - 39 = 61. The probes at 60 and
    // 62, and at 99 and 101, straddle these two borders.
    bar->SetPos(50);
    const QImage image = Shot("marquee");
    // A block of 20% (39 pixels of 196) ending at the middle.
    EXPECT_EQ(image.pixel(60, 10), kBack);
    EXPECT_EQ(image.pixel(62, 10), kBar);
    EXPECT_EQ(image.pixel(99, 10), kBar);
    EXPECT_EQ(image.pixel(101, 10), kBack);
    // It runs out at the end (120 with the default block) and comes back.
    int highest = 0;
    QElapsedTimer timer;
    timer.start();
    // Waits for the turn: the end must have been seen before a position under 110 counts, since
    // the block passes such positions on its way up as well. The 5000 ms limit ends the loop if
    // that never happens.
    while (timer.elapsed() < 5000 && !(highest == 120 && bar->GetPos() < 110)) {
        // Waiting runs the event loop, without which the block would not advance.
        QTest::qWait(2);
        highest = std::max(highest, bar->GetPos());
    }
    EXPECT_EQ(highest, 120);
    EXPECT_LT(bar->GetPos(), 110);
    bar->SetMarquee(false, 0);
    EXPECT_FALSE(bar->IsMarquee());
    const int stopped = bar->GetPos();
    // Gives a marquee that was still running time to move, so an unchanged position shows it has
    // stopped.
    QTest::qWait(20);
    EXPECT_EQ(bar->GetPos(), stopped);
    EXPECT_FALSE(bar->GetShowText()); // the percentage stays off
}

} // namespace
