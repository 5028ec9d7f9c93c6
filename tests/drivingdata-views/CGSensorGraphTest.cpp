#include "drivingdata/views/CGSensorGraph.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using drivingdata::CGSensorGraph;
using drivingdata::CGSensorItem;

namespace
{

// Colours chosen so that every element of the drawing can be told apart.
constexpr QRgb kText = qRgb(0xFF, 0x00, 0xFF);
constexpr QRgb kBackground = qRgb(0x14, 0x14, 0x14);
constexpr QRgb kGrid = qRgb(0x80, 0x80, 0x80);
constexpr QRgb kPosition = qRgb(0xB2, 0xFF, 0xFF);
// The axis colours differ from the graph's initial ones, which are red, green and yellow for X, Y
// and Z. A curve found in these colours therefore also shows that SetColour took effect.
constexpr QRgb kX = qRgb(0x00, 0xFF, 0x00);
constexpr QRgb kY = qRgb(0xFF, 0x00, 0x00);
constexpr QRgb kZ = qRgb(0x00, 0xFF, 0xFF);

// Rows of `image` between y0 and y1 (inclusive) that hold a pixel of `colour`.
std::vector<int> RowsWith(const QImage &image, QRgb colour, int x0 = 0, int x1 = -1)
{
    // A negative x1 stands for the last column. Both x0 and x1 are included, and all rows of the
    // image are searched.
    if (x1 < 0)
        x1 = image.width() - 1;
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = x0; x <= x1; ++x) {
            if (image.pixel(x, y) == colour) {
                rows.push_back(y);
                // One match is enough for a row, so the result is ascending and free of
                // duplicates. Callers rely on this when they compare it with a single row or take
                // front and back as the outermost ones.
                break;
            }
        }
    }
    return rows;
}

// The counterpart of RowsWith for columns, also ascending and without duplicates. It searches the
// full height of the image.
std::vector<int> ColumnsWith(const QImage &image, QRgb colour)
{
    std::vector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) == colour) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

// QRect's right and bottom are the last pixels inside it, hence the inclusive loops: QRect(0, 63,
// 300, 1) covers x 0 to 299 in row 63. The area must lie within the image.
int CountOf(const QImage &image, QRgb colour, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

class GraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent.resize(400, 200);
        graph = new CGSensorGraph(&parent);
        QObject::connect(graph, &CGSensorGraph::SeekRequested, graph,
                         [this](qint64 ms) { seeks.push_back(ms); });
        const QRgb colours[] = {kText, kBackground, kGrid, kPosition, kX, kY, kZ};
        for (int i = 0; i < 7; ++i)
            graph->SetColour(i, colours[i]);
        // The main window's look: no label box, time labels at the top.
        graph->SetStyle((CGSensorGraph::kDefaultStyle & ~0x40004u) | 0x10000u);
        graph->Create(QStringLiteral("gsensor"), QRect(0, 0, 300, 130), &parent, 0xE700);
        graph->SetRange(230);
    }

    // Samples every 100 ms from 0 to durationMs inclusive with constant values.
    void Fill(int durationMs, int x, int y, int z)
    {
        graph->ClearSamples();
        // The end is included, so 10000 ms give 101 samples, and the sample at time t has the
        // index t / 100.
        for (int t = 0; t <= durationMs; t += 100)
            graph->AddSample(CGSensorItem{x, y, z, t});
        // The duration is set after ClearSamples, because clearing leaves the graph with a time
        // scale of 0.
        graph->SetDuration(durationMs);
    }

    QImage Grab(const QString &name)
    {
        // RGB32 pixels read back with full alpha, like the values made by qRgb, so colours can be
        // compared directly.
        const QImage image = graph->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The image is also left in the temporary directory for a look at a failed test. A later
        // grab of the same name replaces it.
        image.save(QStringLiteral("%1/gsensor-%2.png").arg(QDir::tempPath(), name));
        return image;
    }

    void Click(int x, int y = 50)
    {
        QTest::mouseClick(graph, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
        // The graph posts its message instead of sending it. Delivering it here lets a test read
        // parent.messages right after the click, without an event loop.
        QCoreApplication::sendPostedEvents(&parent);
    }

    QWidget parent;
    std::vector<qint64> seeks; // SeekRequested, in order
    CGSensorGraph *graph = nullptr;
};

} // namespace

TEST(GSensorGraphLayout, LabelBoxAndPlotFollowStyleAndPlacement)
{
    struct Case {
        const char *what;
        std::uint32_t style;
        std::uint32_t placement;
        QRect box;
        QRect plot; // left, top, right, bottom edges as (x, y, w, h) of the plot
    };
    // Client area 300 x 100.
    const Case cases[] = {
        {"initial: value column at the right", 0x40304, 0x20002, {250, 0, 50, 100}, {0, 0, 250, 100}},
        {"letter column at the left", 0x204, 0x20001, {0, 0, 20, 100}, {20, 0, 280, 100}},
        {"wide box at the top, centred", 0x404, 0x10004, {100, 0, 100, 10}, {0, 10, 300, 90}},
        {"wide box at the bottom left", 0x404, 0x40001, {0, 90, 100, 10}, {100, 0, 200, 90}},
        {"small box centred both ways", 0x4, 0x20004, {147, 47, 5, 5}, {0, 0, 300, 100}},
        {"top wins over bottom, left over right", 0x404, 0x50003, {0, 0, 100, 10}, {100, 10, 200, 90}},
        {"no label box: the whole client area", 0x10300, 0x20002, {0, 0, 100, 10}, {0, 0, 300, 100}},
    };
    for (const Case &c : cases) {
        CGSensorGraph graph;
        graph.resize(300, 100);
        graph.SetStyle(c.style);
        graph.SetLabelPlacement(c.placement);
        // The widget is never shown and so gets no resize event that would lay it out; the test
        // has to ask for it.
        graph.Layout();
        EXPECT_EQ(graph.LabelBox(), c.box) << c.what;
        // A QRect made from two points includes both, so edges at 0 and 250 give a width of 251.
        // The expected size is enlarged by 1 to match.
        EXPECT_EQ(
            QRect(QPoint(graph.PlotLeft(), graph.PlotTop()), QPoint(graph.PlotRight(), graph.PlotBottom())),
            QRect(c.plot.topLeft(), c.plot.size() + QSize(1, 1)))
            << c.what;
    }
}

TEST(GSensorGraphLayout, MarginsAndTimeScale)
{
    CGSensorGraph graph;
    graph.resize(300, 100);
    graph.SetStyle(0x10300);
    graph.SetMargins(10, 5, 40, 15);
    graph.Layout();
    EXPECT_EQ(graph.PlotLeft(), 10);
    EXPECT_EQ(graph.PlotTop(), 5);
    // The third and fourth margins count from the far sides: 300 - 40 = 260 and 100 - 15 = 85.
    EXPECT_EQ(graph.PlotRight(), 260);
    EXPECT_EQ(graph.PlotBottom(), 85);
    EXPECT_EQ(graph.TimeScale(), 0.0) << "no duration yet";
    graph.SetDuration(60000);
    // The scale is in pixels per millisecond, here a plot 250 pixels wide over 60000 ms.
    // SetDuration brings it up to date without a call to Layout.
    EXPECT_DOUBLE_EQ(graph.TimeScale(), 250.0 / 60000);
    // Qt holds back resize events while a widget is hidden, so it must be shown before the new
    // size can take effect. The plot is then 500 - 10 - 40 = 450 pixels wide.
    graph.show();
    graph.resize(500, 100); // a size change lays it out again
    EXPECT_DOUBLE_EQ(graph.TimeScale(), 450.0 / 60000);
    // A duration of zero or less gives a scale of 0 instead of a division by zero or a negative
    // scale.
    graph.SetDuration(0);
    EXPECT_EQ(graph.TimeScale(), 0.0);
    graph.SetDuration(-5);
    EXPECT_EQ(graph.TimeScale(), 0.0);
}

TEST(GSensorGraphSamples, SampleAtPicksTheSampleInForce)
{
    CGSensorGraph graph;
    // Index 0 is also the answer for an empty graph, so the result alone does not tell that a
    // sample exists.
    EXPECT_EQ(graph.SampleAt(500), 0) << "no samples";
    graph.AddSample({1, 2, 3, 1000});
    EXPECT_EQ(graph.SampleAt(0), 0);
    EXPECT_EQ(graph.SampleAt(5000), 0);
    graph.AddSample({1, 2, 3, 2000});
    graph.AddSample({1, 2, 3, 3000});
    // The sample in force is the last one whose time is not above t: 1999 still belongs to the
    // sample at 1000, while 2000 already picks the next. Times before the first sample give index
    // 0.
    const struct {
        std::uint32_t t;
        int index;
    } cases[] = {{0, 0}, {1999, 0}, {2000, 1}, {2999, 1}, {3000, 2}, {0xFFFFFFFFu, 2}};
    for (const auto &c : cases)
        EXPECT_EQ(graph.SampleAt(c.t), c.index) << c.t;

    // Tags compare unsigned: a negative tag lies after every other time, and
    // samples out of order are searched from the start as they stand.
    graph.ClearSamples();
    graph.AddSample({0, 0, 0, 0});
    graph.AddSample({0, 0, 0, -1});
    graph.AddSample({0, 0, 0, 500});
    EXPECT_EQ(graph.SampleAt(100), 0);
    EXPECT_EQ(graph.SampleAt(600), 0) << "the first greater tag (-1 as unsigned) ends the search";
    // No tag is greater than the largest unsigned value, so the search runs to the end and gives
    // the last index.
    EXPECT_EQ(graph.SampleAt(0xFFFFFFFFu), 2);
}

TEST_F(GraphTest, ThreeBandsDrawEachAxisInItsThird)
{
    graph->SetStyle(graph->GetStyle() | CGSensorGraph::kStyleThreeBands);
    graph->SetMargins(0, 0, 20, 0); // room for the "0" marks
    graph->Layout();
    Fill(10000, 57, -57, 0);
    const QImage image = Grab(QStringLiteral("bands"));

    // Band height 130 / 3; zero lines at 21, 65 and 108; a quarter of the range
    // lies a quarter of a band (10.8 px) from its zero line.
    const double h6 = 130 / 6.0;
    // Pixels per unit of the sensor value: one band of 43.3 pixels for the whole range of 230, or
    // about 0.188.
    const double scale = 2 * h6 / 230;
    // The zero line is cut to a whole row before the offset is applied, and the result is cut
    // again. For X that is 21 - 10.74 = 10.26, so row 10; for Y 65 + 10.74 = 75.74, so row 75.
    // Positive values go up.
    const int xRow = static_cast<int>(std::trunc(std::trunc(h6) - 57 * scale));
    const int yRow = static_cast<int>(std::trunc(std::trunc(3 * h6) + 57 * scale));
    const int zRow = static_cast<int>(std::trunc(5 * h6));
    // Constant samples make a flat curve, so each colour may appear in exactly one row. The search
    // stops at column 279 to leave out the margin with the marks.
    EXPECT_EQ(RowsWith(image, kX, 0, 279), std::vector<int>{xRow});
    EXPECT_EQ(RowsWith(image, kY, 0, 279), std::vector<int>{yRow});
    EXPECT_EQ(RowsWith(image, kZ, 0, 279), std::vector<int>{zRow});
    // The curves (dotted, under the position line at x 0) span the plot from
    // the first to the last sample.
    EXPECT_LE(ColumnsWith(image, kX).front(), 3);
    // The last sample falls on the plot's right edge at 280. The curve is dotted, so its last
    // visible pixel may lie a little before that.
    EXPECT_GE(ColumnsWith(image, kX).back(), 278);
    // "0" marks right of the plot beside the three zero lines.
    const std::vector<int> marks = RowsWith(image, kText, 281, 299);
    ASSERT_FALSE(marks.empty());
    for (int zero : {21, 65, 108})
        EXPECT_TRUE(std::find(marks.begin(), marks.end(), zero) != marks.end()) << zero;
}

TEST_F(GraphTest, OneBandSharesThePlotAndHalfTheRangeReachesItsEdges)
{
    graph->SetMargins(0, 0, 0, 10); // plot 0..120, so its bottom edge is on screen
    graph->Layout();
    // The plot is 120 pixels high with its zero line at 60. A value of 115 is half the range and
    // moves the curve by 115 * 120 / 230 = 60 pixels, to row 0 or row 120.
    Fill(10000, 115, -115, 0);
    const QImage image = Grab(QStringLiteral("oneband"));
    EXPECT_EQ(RowsWith(image, kX), std::vector<int>{0}) << "top edge";
    EXPECT_EQ(RowsWith(image, kY), std::vector<int>{120}) << "bottom edge";
    EXPECT_EQ(RowsWith(image, kZ), std::vector<int>{60}) << "middle";
}

TEST_F(GraphTest, PositionLineFollowsTheSampleAtThePosition)
{
    Fill(10000, 0, 0, 0);
    // The line stands at the time of the sample in force, not at the position asked for. At 0.03
    // pixels per ms, 5099 falls back to the sample at 5000 and column 150, and 9999 to the one at
    // 9900 and column 297. Position 10000 gives 300, one past the last column of the widget.
    const struct {
        std::uint32_t position;
        int x;
    } cases[] = {
        {0, 0}, {5000, 150}, {5099, 150}, {9999, 297}, {10000, 300 /* not beyond plot right: off screen */},
    };
    for (const auto &c : cases) {
        graph->SetPosition(c.position);
        const std::vector<int> columns = ColumnsWith(Grab(QStringLiteral("position")), kPosition);
        if (c.x < 300)
            EXPECT_EQ(columns, std::vector<int>{c.x}) << c.position;
        else
            EXPECT_TRUE(columns.empty()) << c.position;
    }
    EXPECT_EQ(graph->GetCurrentIndex(), 100);
}

TEST_F(GraphTest, WithoutSamplesOnlyBackgroundGridAndPositionLineAtPlotLeft)
{
    graph->SetDuration(60000);
    // If the position were taken, the line would stand in the middle, at column 150, instead of at
    // the plot's left edge.
    graph->SetPosition(30000); // no samples: ignored
    const QImage image = Grab(QStringLiteral("empty"));
    EXPECT_EQ(ColumnsWith(image, kPosition), std::vector<int>{0});
    EXPECT_EQ(CountOf(image, kText, image.rect()), 0) << "no time labels";
    for (QRgb curve : {kX, kY, kZ})
        EXPECT_EQ(CountOf(image, curve, image.rect()), 0);
    // Eleven grid columns 30 px apart (the first hidden by the position line)
    // and the middle row.
    const std::vector<int> grid = ColumnsWith(image, kGrid);
    // The column at 0 lies under the position line and the one at 300 is outside the widget, which
    // leaves 1 to 9.
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE(std::find(grid.begin(), grid.end(), 30 * i) != grid.end()) << i;
    // The grid columns alone would put only a few pixels into this row; more than 90 of them show
    // a horizontal line.
    EXPECT_GT(CountOf(image, kGrid, QRect(0, 63, 300, 1)), 90);
}

TEST_F(GraphTest, OneSampleDrawsNoCurveAndPutsTheLineAtItsTime)
{
    graph->AddSample({100, 100, 100, 3000});
    graph->SetDuration(6000);
    graph->SetPosition(0);
    const QImage image = Grab(QStringLiteral("onesample"));
    for (QRgb curve : {kX, kY, kZ})
        EXPECT_EQ(CountOf(image, curve, image.rect()), 0);
    // The position 0 lies before the only sample, yet that sample is the one in force, so the line
    // stands at its time: 3000 * 300 / 6000 = 150.
    EXPECT_EQ(ColumnsWith(image, kPosition), std::vector<int>{150});
}

TEST_F(GraphTest, TimeLabelsSitInTheRowTheStyleNames)
{
    Fill(60000, 0, 0, 0);
    const struct {
        std::uint32_t row;
        int from, to; // rows where the labels' text lies
    } cases[] = {{0x10000, 0, 12}, {0x20000, 65, 77}, {0x40000, 120, 129}, {0x30000, 120, 129}};
    for (const auto &c : cases) {
        graph->SetStyle((graph->GetStyle() & ~CGSensorGraph::kStyleTimeRowMask) | c.row);
        const QImage image = Grab(QStringLiteral("timerow"));
        const std::vector<int> rows = RowsWith(image, kText);
        ASSERT_FALSE(rows.empty()) << std::hex << c.row;
        EXPECT_GE(rows.front(), c.from) << std::hex << c.row;
        EXPECT_LE(rows.back(), c.to) << std::hex << c.row;
        // One label right of each grid line: 10 s apart for a minute, 50 px.
        EXPECT_GT(CountOf(image, kText, QRect(55, c.from, 20, c.to - c.from + 1)), 0);
    }
    graph->SetStyle(graph->GetStyle() & ~CGSensorGraph::kStyleTimeRowMask);
    EXPECT_EQ(CountOf(Grab(QStringLiteral("notimerow")), kText, QRect(0, 0, 300, 130)), 0);
}

// The time grid takes round steps, at most ten of them.
TEST(GSensorGraphGrid, StepsAreRoundAndAtMostTen)
{
    const struct {
        std::int32_t duration;
        std::int32_t step;
    } cases[] = {{3000, 1000},    {10000, 1000},   {10001, 2000},     {20000, 2000},
                 {45000, 5000},   {60000, 10000},  {120000, 15000},   {180000, 30000},
                 {300000, 30000}, {600000, 60000}, {3600000, 600000}, {1, 1000}};
    for (const auto &c : cases)
        EXPECT_EQ(CGSensorGraph::GridStepMs(c.duration), c.step) << c.duration;
    EXPECT_EQ(CGSensorGraph::TimeLabel(5000), QStringLiteral("5"));
    EXPECT_EQ(CGSensorGraph::TimeLabel(90000), QStringLiteral("1:30"));
}

// A one-band graph with samples gets its g scale: dotted lines at +1 g and
// -1 g where the range leaves room for them, none of the curves' colours.
TEST_F(GraphTest, OneBandShowsAGScale)
{
    graph->SetRange(300); // 1.5 g either way of the middle
    Fill(60000, 0, 0, 0);
    const QImage image = Grab(QStringLiteral("gscale"));
    const int height = graph->PlotBottom() - graph->PlotTop();
    const int middle = graph->PlotTop() + height / 6 * 3;
    const double perG = 100.0 * height / 300;
    for (const int g : {-1, 1}) {
        const int y = int(std::lround(middle - g * perG));
        EXPECT_GT(CountOf(image, kGrid, QRect(0, y - 1, 200, 3)), 40) << g;
    }
}

TEST_F(GraphTest, AxisLabelsInTheirColoursInsideTheLabelBox)
{
    struct Case {
        const char *what;
        std::uint32_t style;
        QRect x, y, z; // where each label must lie, none elsewhere in the box
    };
    // Box of the initial style at the right: 50 x 130 at x 250. Wide box:
    // 100 x 10 centred vertically at the right.
    const Case cases[] = {
        {"value column", 0x40304, {250, 0, 50, 14}, {250, 58, 50, 14}, {250, 116, 50, 14}},
        {"wide box, values", 0x40504, {200, 60, 33, 10}, {233, 60, 34, 10}, {267, 60, 33, 10}},
        {"wide box, letters", 0x40404, {200, 60, 10, 10}, {245, 60, 10, 10}, {290, 60, 10, 10}},
    };
    Fill(10000, 12, -3, 999);
    for (const Case &c : cases) {
        graph->SetStyle(c.style);
        graph->Layout();
        const QImage image = Grab(QStringLiteral("labels-%1").arg(c.style, 0, 16));
        const QRect box = graph->LabelBox();
        const QRect areas[3] = {c.x, c.y, c.z};
        const QRgb colours[3] = {kX, kY, kZ};
        for (int axis = 0; axis < 3; ++axis) {
            const int inside = CountOf(image, colours[axis], areas[axis]);
            EXPECT_GT(inside, 0) << c.what << " axis " << axis;
            // Equal counts for the label's own area and the whole box mean that no pixel of this
            // colour lies elsewhere in the box.
            EXPECT_EQ(CountOf(image, colours[axis], box), inside) << c.what << " axis " << axis;
        }
    }
}

TEST_F(GraphTest, LabelValuesFollowTheCurrentSample)
{
    graph->SetStyle(0x40504); // wide box, values
    graph->Layout();
    graph->AddSample({1, 1, 1, 0});
    graph->AddSample({-888, 1, 1, 5000});
    graph->SetDuration(10000);
    const QRect xArea(200, 60, 33, 10);
    // No position has been set yet, so the label shows the first sample.
    const int small = CountOf(Grab(QStringLiteral("value1")), kX, xArea);
    // Position 6000 has no sample of its own; the one at 5000 with the value -888 is in force.
    graph->SetPosition(6000);
    const int large = CountOf(Grab(QStringLiteral("value888")), kX, xArea);
    // The test does not read the text. It only compares how many pixels the two labels fill.
    EXPECT_GT(large, small) << "\"X -888\" has more ink than \"X    1\"";
}

TEST_F(GraphTest, ClickAsksForASeekToTheClickedSample)
{
    Fill(10000, 0, 0, 0);
    Click(150);
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0], 5000);
    EXPECT_EQ(graph->GetCurrentIndex(), 50);

    Click(31); // 1033 ms: the sample at 1000
    ASSERT_EQ(seeks.size(), 2u);
    EXPECT_EQ(seeks[1], 1000);
}

// A click repaints the graph at once with its line at the clicked sample.
TEST_F(GraphTest, ClickMovesTheShownLineAtOnce)
{
    Fill(10000, 0, 0, 0);
    graph->SetPosition(0);
    parent.show();
    // A hidden widget gets no paint events, so the window has to be on screen before they can be
    // counted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            // Returning false passes the event on, so the graph still paints itself while it is
            // being counted.
            return false;
        }
    } counter;
    graph->installEventFilter(&counter);
    Click(150);
    QCoreApplication::processEvents();
    // The count must be read before Grab, which renders the widget itself and would cause a paint
    // even if the click had not.
    EXPECT_GT(counter.paints, 0);
    EXPECT_EQ(ColumnsWith(Grab(QStringLiteral("clicked")), kPosition), std::vector<int>{150});
    graph->removeEventFilter(&counter);
}

TEST_F(GraphTest, ClickRightOfTheLastSampleSeeksToItUnlessItIsAtTheDuration)
{
    graph->AddSample({0, 0, 0, 0});
    graph->AddSample({0, 0, 0, 4000});
    graph->SetDuration(10000);
    Click(290);
    ASSERT_EQ(seeks.size(), 1u);
    EXPECT_EQ(seeks[0], 4000);

    graph->AddSample({0, 0, 0, 10000});
    Click(300); // plot right itself counts
    EXPECT_EQ(seeks.size(), 1u) << "the last sample is not below the duration";
    EXPECT_EQ(graph->GetCurrentIndex(), 2);
}

TEST_F(GraphTest, ClicksThatDoNothing)
{
    // Without samples.
    graph->SetDuration(10000);
    Click(100);
    // Left of the plot and in the label box.
    graph->SetStyle(0x40304);
    graph->SetLabelPlacement(0x20001); // column at the left: plot starts at 50
    graph->Layout();
    Fill(10000, 0, 0, 0);
    Click(20);
    // Other buttons.
    QTest::mouseClick(graph, Qt::RightButton, Qt::NoModifier, QPoint(150, 50));
    QCoreApplication::sendPostedEvents(&parent);
    // A time scale of 0: cleared and refilled without a duration.
    graph->ClearSamples();
    graph->AddSample({0, 0, 0, 0});
    graph->AddSample({0, 0, 0, 500});
    ASSERT_EQ(graph->TimeScale(), 0.0);
    Click(150);
    EXPECT_TRUE(seeks.empty());
}

TEST_F(GraphTest, ARangeOfZeroOrLessDrawsNoCurve)
{
    Fill(10000, 50, 50, 50);
    // Zero would mean a division by zero and a negative range would turn the curves upside down;
    // in both cases they are left out. The position line does not depend on the range and stays at
    // column 150.
    for (int range : {0, -230}) {
        graph->SetRange(range);
        graph->SetPosition(5000);
        const QImage image = Grab(QStringLiteral("norange"));
        for (QRgb curve : {kX, kY, kZ})
            EXPECT_EQ(CountOf(image, curve, image.rect()), 0) << range;
        EXPECT_EQ(ColumnsWith(image, kPosition), std::vector<int>{150}) << range;
    }
}

TEST_F(GraphTest, ExtremeTagsAndValuesStayInsideThePainter)
{
    // Tags far beyond the duration (negative ones compare as huge), values at
    // the ends of their type: drawn clipped by the window, nothing else.
    graph->AddSample({0, 0, 0, 0});
    // The time -1 counts as 4294967295 when read as unsigned, and the two values are the ends of
    // the int range.
    graph->AddSample({std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), 0, -1});
    graph->AddSample({0, 0, 0, std::numeric_limits<int>::max()});
    // A duration of 1 ms makes the scale 300 pixels per ms, so the last sample would lie more than
    // 600 billion pixels to the right, far outside the range of int.
    graph->SetDuration(1);
    graph->SetRange(1);
    graph->SetPosition(0xFFFFFFFFu);
    const QImage image = Grab(QStringLiteral("extreme"));
    // The largest position picks the last sample. Its column is limited to the plot's right edge
    // at 300, just outside the widget.
    EXPECT_EQ(ColumnsWith(image, kPosition), std::vector<int>{}) << "clamped to plot right, off screen";
    // The curve must still start at the first sample, near the left edge, although the later
    // points are far outside.
    EXPECT_LE(ColumnsWith(image, kX).front(), 3);
}

TEST_F(GraphTest, SetColourIgnoresIndexesOutsideTheTable)
{
    Fill(10000, 0, 0, 0);
    const QImage before = Grab(QStringLiteral("colour-before"));
    // The table holds the indexes 0 to 6, so 7 and -1 are the nearest ones outside it on either
    // side. The unchanged image shows that no entry was overwritten.
    graph->SetColour(7, Qt::blue);
    graph->SetColour(-1, Qt::blue);
    EXPECT_EQ(Grab(QStringLiteral("colour-after")), before);
    EXPECT_FALSE(graph->GetColour(7).isValid());
    // The counter-check: an index inside the table does change the drawing.
    graph->SetColour(CGSensorGraph::kColourPosition, Qt::blue);
    graph->SetPosition(5000);
    EXPECT_EQ(ColumnsWith(Grab(QStringLiteral("colour-blue")), qRgb(0, 0, 255)), std::vector<int>{150});
}

TEST(GSensorGraphDefaults, InitialColoursAndStyle)
{
    CGSensorGraph graph;
    EXPECT_EQ(graph.GetStyle(), 0x40304u);
    EXPECT_EQ(graph.GetLabelPlacement(), 0x20002u);
    EXPECT_EQ(graph.GetFontHeight(), 10);
    // A range of 0 draws no curves, so a new graph shows none until SetRange is called.
    EXPECT_EQ(graph.GetRange(), 0);
    EXPECT_EQ(graph.GetDuration(), 0);
    // In index order: text, background, grid, position line, then X, Y and Z.
    const QRgb expected[] = {qRgb(255, 255, 255),    qRgb(0x14, 0x14, 0x14), qRgb(255, 255, 255),
                             qRgb(0xB2, 0xFF, 0xFF), qRgb(255, 0, 0),        qRgb(0, 255, 0),
                             qRgb(255, 255, 0)};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(graph.GetColour(i).rgb(), expected[i]) << i;
}
