// The player as a user meets it in the first minutes, on the X server the
// test runs on, judged by the screen's own pixels: the list readable in every
// state, a click on the G-sensor graph moving its line, Page Down after a
// transport button, "dashplay FILE", and a password that survives a kill
// right after it was set. Pictures are read back from the screen by the
// frame code the sample recordings carry.
#include "SampleScene.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>

// Last: Xlib's macros (None, Status, Bool) clash with names in the headers above.
#include "X11Driver.h"

namespace
{

using namespace x11test;

// Where the shipped viewer.xml places what the tests look at, in the main
// window's coordinates.
const QRect kList(856, 338, 392, 262); // "file_list" less its scroll bar
const QRect kGraph(292, 526, 540, 76); // "gsensor"
const QPoint kPause(200, 678);         // "pause", and "play" in its place
const QPoint kRewStep(154, 678);
const QPoint kForw10(290, 678);
const QPoint kDeleteFile(1206, 314); // "del_file"
const QRect kFrontView(8, 44, 832, 468);
const QRect kRearView(848, 44, 424, 238);
const QRect kPositionText(16, 625, 84, 20);   // "p_time"
const QRect kDurationText(1180, 625, 84, 20); // "d_time"
const QRect kSlider(108, 626, 1064, 16);      // "play_slider"
const QSize kRecordingSize(320, 180);
const int kFps = 30;
const int kSeconds = 4;
const QRgb kListBackground = qRgb(38, 42, 49);
const QRgb kHighlight = qRgb(182, 203, 234);
const QRgb kEventYellow = qRgb(255, 255, 0);

// Sample recordings shared by the tests: three normal ones (09:00:00,
// 09:00:04, 09:00:08) and an event one, 4 s each.
const QString &Card()
{
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        const QString record = dir.filePath(QStringLiteral("card/RECORD"));
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        const QByteArray display = qgetenv("DISPLAY");
        // The recordings are drawn offscreen; only the player needs the server.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("DISPLAY");
        const QStringList common{QStringLiteral("--seconds"), QStringLiteral("4"), QStringLiteral("--size"),
                                 QStringLiteral("320x180")};
        for (const QStringList &run :
             {QStringList{QStringLiteral("--files"), QStringLiteral("3"), QStringLiteral("--start"),
                          QStringLiteral("2017-06-28 09:00:00")},
              QStringList{QStringLiteral("--kind"), QStringLiteral("event"), QStringLiteral("--start"),
                          QStringLiteral("2017-06-28 10:00:00")}}) {
            const testsupport::ProcessResult made =
                testsupport::RunCli(QStringList{QStringLiteral("make-sample"), record} + common + run);
            EXPECT_EQ(made.status, 0) << made.err.toStdString();
        }
        qputenv("QT_QPA_PLATFORM", platform);
        qputenv("DISPLAY", display);
    }
    static const QString card = dir.filePath(QStringLiteral("card"));
    return card;
}

QString Record(const QString &name)
{
    return Card() + QStringLiteral("/RECORD/") + name;
}

// The frame code of a view's picture on the screen: the recording's code
// blocks, scaled as the view scales the picture. frame -1 for an empty view.
struct ShownCode {
    bool rear = false;
    int frame = -1;
};

ShownCode ReadShownCode(const QImage &view)
{
    if (view.isNull())
        return {};
    const samples::FrameCodeGeometry g =
        samples::CodeGeometry(kRecordingSize.width(), kRecordingSize.height());
    const double sx = double(view.width()) / kRecordingSize.width();
    const double sy = double(view.height()) / kRecordingSize.height();
    const int y = int((g.y0 + g.height / 2.0) * sy);
    const auto white = [&](int block) {
        const QRgb pixel = view.pixel(int((g.x0 + (block + 0.5) * g.blockWidth) * sx), y);
        return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3 >= 128;
    };
    ShownCode code;
    code.rear = white(0);
    code.frame = 0;
    for (int block = 1; block < samples::kCodeBlocks; ++block)
        code.frame = (code.frame << 1) | (white(block) ? 1 : 0);
    return code;
}

// The glyphs of a label capture, split at columns of bare background (its
// corner pixel), each as its ink (luminance away from the background) in
// the four quarters of its box. Two labels with one text compare equal
// glyph by glyph even where they place it at other subpixel offsets, which
// changes the antialiased pixels themselves.
struct Glyph {
    int width = 0;
    double ink[4] = {0, 0, 0, 0};
};

std::vector<Glyph> GlyphsOf(const QImage &label)
{
    const double background = Luminance(label.pixel(0, 0));
    const auto ink = [&](int x, int y) { return std::abs(Luminance(label.pixel(x, y)) - background); };
    std::vector<std::pair<int, int>> spans;
    int open = -1;
    for (int x = 0; x <= label.width(); ++x) {
        bool inked = false;
        for (int y = 0; x < label.width() && y < label.height() && !inked; ++y)
            inked = ink(x, y) > 0.05;
        if (inked && open < 0)
            open = x;
        if (!inked && open >= 0) {
            spans.emplace_back(open, x);
            open = -1;
        }
    }
    std::vector<Glyph> glyphs;
    for (const auto &[left, right] : spans) {
        int top = label.height(), bottom = -1;
        for (int y = 0; y < label.height(); ++y)
            for (int x = left; x < right; ++x)
                if (ink(x, y) > 0.05) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        Glyph glyph;
        glyph.width = right - left;
        const double midX = (left + right) / 2.0, midY = (top + bottom + 1) / 2.0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x < right; ++x)
                glyph.ink[(x + 0.5 < midX ? 0 : 1) + (y + 0.5 < midY ? 0 : 2)] += ink(x, y);
        glyphs.push_back(glyph);
    }
    return glyphs;
}

bool SameText(const QImage &a, const QImage &b)
{
    const std::vector<Glyph> ga = GlyphsOf(a), gb = GlyphsOf(b);
    if (ga.empty() || ga.size() != gb.size())
        return false;
    for (size_t i = 0; i < ga.size(); ++i) {
        if (std::abs(ga[i].width - gb[i].width) > 1)
            return false;
        double totalA = 0, totalB = 0;
        for (int q = 0; q < 4; ++q) {
            totalA += ga[i].ink[q];
            totalB += gb[i].ink[q];
        }
        if (std::abs(totalA - totalB) > 0.15 * std::max(totalA, totalB))
            return false;
        // Top against bottom: a subpixel shift moves ink across the
        // vertical midline of a narrow glyph, never across the horizontal.
        const double topA = (ga[i].ink[0] + ga[i].ink[1]) / totalA;
        const double topB = (gb[i].ink[0] + gb[i].ink[1]) / totalB;
        if (std::abs(topA - topB) > 0.06)
            return false;
    }
    return true;
}

// One row of the list as the screen shows it: its lines, its background and
// the text colour that stands out most from that background.
struct RowBand {
    int top = 0;
    int bottom = 0;
    QRgb background = 0;
    double contrast = 1.0; // of the text colour farthest from the background
    QMap<QRgb, int> colours;
};

QRgb CommonColour(const QImage &image, int y)
{
    QMap<QRgb, int> counts;
    for (int x = 0; x < image.width(); ++x)
        ++counts[image.pixel(x, y) & 0xFFFFFF];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            best = it.key();
        }
    return best | 0xFF000000u;
}

// The rows of a list capture: highlighted rows are bands of the highlight
// colour; other rows are the bands of lines that carry text on the list's
// background. The header (another background) is left out.
std::vector<RowBand> Rows(const QImage &list)
{
    std::vector<RowBand> rows;
    RowBand current;
    bool open = false;
    for (int y = 0; y < list.height(); ++y) {
        const QRgb background = CommonColour(list, y);
        bool text = false;
        if (background == kHighlight || background == kListBackground)
            for (int x = 0; x < list.width() && !text; ++x)
                text = Contrast(list.pixel(x, y), background) > 1.3;
        const bool highlighted = background == kHighlight;
        const bool inRow = highlighted || (text && background == kListBackground);
        if (open && (!inRow || background != current.background)) {
            rows.push_back(current);
            open = false;
        }
        if (!inRow)
            continue;
        if (!open) {
            current = RowBand{y, y, background, 1.0, {}};
            open = true;
        }
        current.bottom = y;
        for (int x = 0; x < list.width(); ++x) {
            const QRgb pixel = list.pixel(x, y);
            current.contrast = std::max(current.contrast, Contrast(pixel, background));
            ++current.colours[pixel & 0xFFFFFF];
        }
    }
    if (open)
        rows.push_back(current);
    return rows;
}

// The column of the graph's position line: the one column of the plot that
// one bright colour fills from top to bottom (grid lines are dotted, curves
// run across). -1 when there is none.
int PositionLineColumn(const QImage &graph)
{
    const int top = 14; // below the time labels
    for (int x = 0; x < graph.width(); ++x) {
        QMap<QRgb, int> counts;
        for (int y = top; y < graph.height(); ++y)
            ++counts[graph.pixel(x, y)];
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() * 10 >= (graph.height() - top) * 8 && Luminance(it.key()) > 0.3)
                return x;
    }
    return -1;
}

class PlayerDailyUse : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        ASSERT_TRUE(m_home.isValid());
        Card();
    }
    void TearDown() override
    {
        if (m_player.state() != QProcess::NotRunning) {
            m_player.kill();
            m_player.waitForFinished(10000);
        }
    }

    void Start(const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("GST_AUDIO_SINK_OVERRIDE"), QStringLiteral("fakeaudiosink"));
        m_player.setProcessEnvironment(env);
        m_player.setProcessChannelMode(QProcess::MergedChannels);
        m_player.start(testsupport::BinPath(QStringLiteral("dashplay")), arguments);
        ASSERT_TRUE(m_player.waitForStarted());
    }

    // Types a first password into the shipped set.xml dialog and confirms.
    void SetFirstPassword(const QString &password)
    {
        const QString set = WaitForWindow(QStringLiteral("^Set a password"));
        ASSERT_FALSE(set.isEmpty()) << m_player.readAll().toStdString();
        for (const QPoint at : {QPoint(180, 134), QPoint(180, 196)}) { // "n_pw", "c_pw"
            ClickAt(set, at.x(), at.y());
            Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), password});
        }
        ClickAt(set, 292, 260); // "ok"
    }

    // The main window once it plays `fileName` (its title names it).
    QString WaitForPlaying(const QString &fileName)
    {
        return WaitForWindow(QStringLiteral("^dashplay – %1$").arg(fileName), 30000);
    }

    QImage Capture(const QString &window, const QRect &area, const QString &name)
    {
        const QImage image = RootCapture(area.translated(WindowGeometry(window).topLeft()));
        image.save(QDir::temp().filePath(QStringLiteral("app-x11-%1.png").arg(name)));
        return image;
    }

    // The front and rear views' frame codes from one capture of the screen.
    std::pair<ShownCode, ShownCode> Shown(const QString &window, const QString &name = {})
    {
        const QRect both = kFrontView | kRearView;
        const QImage screen = name.isEmpty() ? RootCapture(both.translated(WindowGeometry(window).topLeft()))
                                             : Capture(window, both, name);
        return {ReadShownCode(screen.copy(kFrontView.translated(-both.topLeft()))),
                ReadShownCode(screen.copy(kRearView.translated(-both.topLeft())))};
    }

    // Waits for the front view to show `frame`; the last code read.
    ShownCode WaitForFrontFrame(const QString &window, const std::function<bool(int)> &wanted)
    {
        ShownCode front;
        WaitUntil([&] {
            front = Shown(window).first;
            return wanted(front.frame);
        });
        return front;
    }

    QString StoredSignature()
    {
        QSettings settings(m_home.filePath(QStringLiteral("config/dashplay/dashplay.conf")),
                           QSettings::IniFormat);
        return settings.value(QStringLiteral("Signature")).toString();
    }

    QTemporaryDir m_home;
    QProcess m_player;
};

// "dashplay FILE" plays that recording among its folder's, its row marked;
// with another row selected, every row reads at 4.5:1 or more on the screen
// and the playing row keeps its kind's yellow.
TEST_F(PlayerDailyUse, FileOnTheCommandLinePlaysAndEveryRowReads)
{
    const QString event =
        QFileInfo(QDir(Record(QString())).entryList({QStringLiteral("*EF.MP4")}).value(0)).fileName();
    ASSERT_FALSE(event.isEmpty());
    Start({Record(event)});
    SetFirstPassword(QStringLiteral("open sesame"));
    const QString main = WaitForPlaying(event);
    ASSERT_FALSE(main.isEmpty()) << m_player.readAll().toStdString();

    ClickAt(main, kList.x() + 200, kList.y() + 40); // select the first row
    QThread::msleep(600);
    const QImage list = Capture(main, kList, QStringLiteral("list"));
    const std::vector<RowBand> rows = Rows(list);
    ASSERT_EQ(rows.size(), 4u); // three normal recordings and the event one
    int highlighted = 0, yellow = 0;
    for (const RowBand &row : rows) {
        SCOPED_TRACE(QStringLiteral("row at %1").arg(row.top).toStdString());
        EXPECT_GE(row.contrast, 4.5);
        highlighted += row.background == kHighlight;
        if (row.background == kListBackground && row.colours.value(kEventYellow & 0xFFFFFF) > 20)
            ++yellow;
    }
    EXPECT_EQ(highlighted, 1);
    EXPECT_EQ(yellow, 1); // the playing event row, marked, still yellow
}

// A click on the graph moves its own line to the clicked moment at once
// (paused, so nothing else moves it); Page Down after a click on a
// transport button opens the next recording.
TEST_F(PlayerDailyUse, GraphClickMovesItsLineAndPageDownOpensTheNext)
{
    const QStringList fronts =
        QDir(Record(QString())).entryList({QStringLiteral("*NF.MP4")}, QDir::Files, QDir::Name);
    ASSERT_EQ(fronts.size(), 3);
    Start({Card()});
    SetFirstPassword(QStringLiteral("pw"));
    const QString main = WaitForPlaying(fronts[0]);
    ASSERT_FALSE(main.isEmpty()) << m_player.readAll().toStdString();

    QThread::msleep(800);
    ClickAt(main, kPause.x(), kPause.y());
    QThread::msleep(600);
    const int before = PositionLineColumn(Capture(main, kGraph, QStringLiteral("graph-before")));
    ASSERT_GE(before, 0);
    const int target = before < kGraph.width() / 2 ? kGraph.width() * 3 / 4 : kGraph.width() / 4;
    ClickAt(main, kGraph.x() + target, kGraph.y() + kGraph.height() / 2);
    QThread::msleep(700);
    const int after = PositionLineColumn(Capture(main, kGraph, QStringLiteral("graph-after")));
    // The sample in force at the clicked moment lies at most one sample
    // (100 ms, 14 pixels here) left of the click.
    EXPECT_LE(after, target + 1);
    EXPECT_GE(after, target - 15) << "before " << before;

    ClickAt(main, kForw10.x(), kForw10.y());
    QThread::msleep(300);
    Key(QStringLiteral("Next"));
    EXPECT_FALSE(WaitForPlaying(fronts[1]).isEmpty()) << WindowName(main).toStdString();
}

// A drive from the Trips tab plays as one timeline: the slider spans its
// three recordings, and the pictures cross each join with the last picture
// held briefly and none lost at the start of the next; front and rear agree.
TEST_F(PlayerDailyUse, ADrivePlaysAcrossItsJoins)
{
    const QStringList fronts =
        QDir(Record(QString())).entryList({QStringLiteral("*NF.MP4")}, QDir::Files, QDir::Name);
    ASSERT_EQ(fronts.size(), 3);
    Start({Card()});
    SetFirstPassword(QStringLiteral("pw"));
    const QString main = WaitForPlaying(fronts[0]);
    ASSERT_FALSE(main.isEmpty()) << m_player.readAll().toStdString();
    ClickAt(main, 1110, 314); // "list_trips"
    QThread::msleep(1500);
    ClickAt(main, 950, 368); // the drive's row
    Xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
             QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});

    // The frame codes as the screen shows them, until the last recording's
    // pictures came and went on.
    struct Seen {
        qint64 atMs;
        ShownCode front, rear;
    };
    std::vector<Seen> seen;
    QElapsedTimer clock;
    clock.start();
    int joins = 0;
    while (clock.elapsed() < 20000 && !(joins == 2 && seen.back().front.frame > kFps)) {
        const auto [front, rear] = Shown(main);
        if (!seen.empty() && front.frame + kFps < seen.back().front.frame)
            ++joins;
        seen.push_back({clock.elapsed(), front, rear});
    }
    ASSERT_EQ(joins, 2) << WindowName(main).toStdString();
    EXPECT_EQ(WindowName(main), QStringLiteral("dashplay – %1").arg(fronts[2]));

    int agree = 0, played = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        agree += seen[i].front.frame == seen[i].rear.frame;
        if (seen[i].front.frame + kFps >= seen[i - 1].front.frame)
            continue;
        ++played;
        // The join: the last picture of the one recording, then the first
        // ones of the next; how long the last one stood.
        const int last = seen[i - 1].front.frame;
        size_t first = i - 1;
        while (first > 0 && seen[first - 1].front.frame == last)
            --first;
        const qint64 held = seen[i].atMs - seen[first].atMs;
        EXPECT_GE(last, kSeconds * kFps - 3) << "join " << played;
        EXPECT_LE(seen[i].front.frame, 3) << "join " << played;
        // A frame lasts 33 ms and a capture of the screen some tens more.
        EXPECT_LE(held, 100 + 33 + 2 * (seen[i].atMs - seen[i - 1].atMs)) << "join " << played;
    }
    EXPECT_GE(agree * 10, int(seen.size() - 1) * 9) << agree << " of " << seen.size() - 1;
}

// Paused, a skip past the end shows the last picture in both views, the
// position reads the duration and the slider's thumb stands at its end; a
// step back shows the picture a second before the end; Play from the end
// starts the same recording over.
TEST_F(PlayerDailyUse, ASkipPastTheEndShowsTheLastPicture)
{
    const QStringList fronts =
        QDir(Record(QString())).entryList({QStringLiteral("*NF.MP4")}, QDir::Files, QDir::Name);
    ASSERT_EQ(fronts.size(), 3);
    Start({Record(fronts[0])});
    SetFirstPassword(QStringLiteral("pw"));
    const QString main = WaitForPlaying(fronts[0]);
    ASSERT_FALSE(main.isEmpty()) << m_player.readAll().toStdString();
    ASSERT_GE(WaitForFrontFrame(main, [](int frame) { return frame > 0; }).frame, 1) << "it plays";
    const QImage sliderAtStart = Capture(main, kSlider, QStringLiteral("slider-start"));

    ClickAt(main, kPause.x(), kPause.y());
    const int lastFrame = kSeconds * kFps - 1;
    ClickAt(main, kForw10.x(), kForw10.y());
    EXPECT_EQ(WaitForFrontFrame(main, [&](int frame) { return frame == lastFrame; }).frame, lastFrame);
    QThread::msleep(300); // the labels follow the same position message
    const auto [front, rear] = Shown(main, QStringLiteral("end"));
    EXPECT_FALSE(front.rear);
    EXPECT_EQ(front.frame, lastFrame);
    EXPECT_TRUE(rear.rear);
    EXPECT_EQ(rear.frame, lastFrame);
    const QImage duration = Capture(main, kDurationText, QStringLiteral("duration-end"));
    EXPECT_TRUE(SameText(Capture(main, kPositionText, QStringLiteral("position-end")), duration))
        << "the position label reads the duration";
    // The thumb stands at the slider's right end, bare groove at the start.
    const QImage sliderAtEnd = Capture(main, kSlider, QStringLiteral("slider-end"));
    const int thumbSpan = 40;
    EXPECT_NE(sliderAtEnd.copy(kSlider.width() - thumbSpan, 0, thumbSpan, kSlider.height()),
              sliderAtStart.copy(kSlider.width() - thumbSpan, 0, thumbSpan, kSlider.height()));

    ClickAt(main, kRewStep.x(), kRewStep.y());
    const int secondBefore = (kSeconds - 1) * kFps;
    const ShownCode back =
        WaitForFrontFrame(main, [&](int frame) { return std::abs(frame - secondBefore) <= 1; });
    EXPECT_NEAR(back.frame, secondBefore, 1);
    const auto [frontBack, rearBack] = Shown(main, QStringLiteral("second-before-end"));
    EXPECT_NEAR(rearBack.frame, frontBack.frame, 1);
    EXPECT_FALSE(
        SameText(Capture(main, kPositionText, QStringLiteral("position-second-before-end")), duration))
        << "a second earlier the position label reads another time";

    ClickAt(main, kForw10.x(), kForw10.y());
    ASSERT_EQ(WaitForFrontFrame(main, [&](int frame) { return frame == lastFrame; }).frame, lastFrame);
    ClickAt(main, kPause.x(), kPause.y()); // "play" now
    EXPECT_LT(WaitForFrontFrame(main, [&](int frame) { return frame >= 0 && frame < secondBefore; }).frame,
              secondBefore)
        << "Play at the end starts over";
    EXPECT_EQ(WindowName(main), QStringLiteral("dashplay – %1").arg(fronts[0]));
}

// "dashplay FILE" on a file that holds both pictures shows the front in the
// front view and the rear in the rear view, paused on one moment.
TEST_F(PlayerDailyUse, ATwoStreamFileShowsBothPictures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("RECORD"));
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    const testsupport::ProcessResult made = testsupport::RunCli(
        {QStringLiteral("make-sample"), record, QStringLiteral("--layout"), QStringLiteral("dual"),
         QStringLiteral("--seconds"), QString::number(kSeconds), QStringLiteral("--size"),
         QStringLiteral("320x180"), QStringLiteral("--start"), QStringLiteral("2017-06-28 11:00:00")});
    qputenv("QT_QPA_PLATFORM", platform);
    qputenv("DISPLAY", display);
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    const QStringList files = QDir(record).entryList({QStringLiteral("*.MP4")}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();

    Start({QDir(record).filePath(files[0])});
    SetFirstPassword(QStringLiteral("pw"));
    const QString main = WaitForPlaying(files[0]);
    ASSERT_FALSE(main.isEmpty()) << m_player.readAll().toStdString();
    // A second of playing: both pictures have run on their own clocks.
    ASSERT_GE(WaitForFrontFrame(main, [](int frame) { return frame >= kFps; }).frame, kFps) << "it plays";
    ClickAt(main, kPause.x(), kPause.y());
    QThread::msleep(500);
    const auto [front, rear] = Shown(main, QStringLiteral("two-streams"));
    EXPECT_FALSE(front.rear);
    EXPECT_TRUE(rear.rear) << "the rear view shows the second stream";
    EXPECT_GT(front.frame, 0);
    EXPECT_NEAR(rear.frame, front.frame, 1);
}

// A first password is on disk as soon as the main window is up: killed then,
// the player asks for that password at its next start.
TEST_F(PlayerDailyUse, APasswordSurvivesAKillRightAfterItWasSet)
{
    Start({});
    SetFirstPassword(QStringLiteral("open sesame"));
    ASSERT_FALSE(WaitForWindow(QStringLiteral("^dashplay")).isEmpty()) << m_player.readAll().toStdString();
    m_player.kill();
    ASSERT_TRUE(m_player.waitForFinished(10000));
    EXPECT_TRUE(StoredSignature().startsWith(QStringLiteral("$argon2id$")))
        << StoredSignature().toStdString();

    Start({});
    EXPECT_FALSE(WaitForWindow(QStringLiteral("^Unlock dashplay$")).isEmpty())
        << "the next start asks for the password";
    EXPECT_TRUE(Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         QStringLiteral("^Set a password")})
                    .isEmpty());
}

// The delete question's default button is Cancel: Enter on it deletes
// nothing, and Cancel leaves the paused recording where it was, its picture
// on the screen and its name in the title.
TEST_F(PlayerDailyUse, EnterAndCancelOnTheDeleteQuestionKeepTheRecording)
{
    const QDir record(Record(QString()));
    const QString files = record.entryList(QDir::Files, QDir::Name).join(u' ');
    const QStringList fronts = record.entryList({QStringLiteral("*NF.MP4")}, QDir::Files, QDir::Name);
    ASSERT_EQ(fronts.size(), 3);
    Start({Card()});
    SetFirstPassword(QStringLiteral("pw"));
    const QString main = WaitForPlaying(fronts[0]);
    ASSERT_FALSE(main.isEmpty()) << m_player.readAll().toStdString();
    ASSERT_GE(WaitForFrontFrame(main, [](int frame) { return frame > 0; }).frame, 1) << "it plays";
    ClickAt(main, kPause.x(), kPause.y());
    QThread::msleep(500);
    const ShownCode paused = Shown(main).first;
    ASSERT_GT(paused.frame, 0);
    ClickAt(main, kList.x() + 200, kList.y() + 30); // the first row: the playing one

    const QString questionTitle = QStringLiteral("^Delete recording");
    for (const bool enter : {true, false}) {
        SCOPED_TRACE(enter ? "Enter" : "Cancel");
        // On a busy machine a click can go before the window takes it:
        // clicked again only while no question came.
        QString question;
        for (int attempt = 0; attempt < 3 && question.isEmpty(); ++attempt) {
            ClickAt(main, kDeleteFile.x(), kDeleteFile.y());
            question = WaitForWindow(questionTitle, 7000);
        }
        ASSERT_FALSE(question.isEmpty()) << "no question";
        Capture(question, QRect(QPoint(0, 0), WindowGeometry(question).size()),
                enter ? QStringLiteral("delete-question") : QStringLiteral("delete-question-2"));
        if (enter) {
            Key(QStringLiteral("Return"));
        } else {
            const QRect box = WindowGeometry(question);
            ClickAt(question, box.width() - 40, box.height() - 28); // "Cancel", the last button
        }
        EXPECT_TRUE(WaitUntil([&] {
            return Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                            QStringLiteral("--name"), questionTitle})
                .isEmpty();
        })) << "the question stays";
        EXPECT_EQ(record.entryList(QDir::Files, QDir::Name).join(u' ').toStdString(), files.toStdString());
        EXPECT_EQ(WindowName(main).toStdString(),
                  QStringLiteral("dashplay – %1").arg(fronts[0]).toStdString());
        EXPECT_EQ(Shown(main).first.frame, paused.frame) << "the picture is where it was";
    }
}

// The notice that a recording was cut short does not hold playback up: left
// open, the rebuilt recording plays to its end and the list goes on to the
// next one while the notice is still on the screen. The row was marked when
// the folder was listed.
TEST_F(PlayerDailyUse, TheCutShortNoticeLeftOpenHoldsNothingUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("card/RECORD"));
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    const QStringList common{QStringLiteral("--seconds"), QStringLiteral("3"), QStringLiteral("--size"),
                             QStringLiteral("320x180")};
    for (const QStringList &run :
         {QStringList{QStringLiteral("--start"), QStringLiteral("2017-06-28 09:00:00"),
                      QStringLiteral("--cut-at"), QStringLiteral("2")},
          QStringList{QStringLiteral("--start"), QStringLiteral("2017-06-28 09:00:05")}}) {
        const testsupport::ProcessResult made =
            testsupport::RunCli(QStringList{QStringLiteral("make-sample"), record} + common + run);
        ASSERT_EQ(made.status, 0) << made.err.toStdString();
    }
    qputenv("QT_QPA_PLATFORM", platform);
    qputenv("DISPLAY", display);
    const QStringList fronts = QDir(record).entryList({QStringLiteral("*NF.MP4")}, QDir::Files, QDir::Name);
    ASSERT_EQ(fronts.size(), 2);

    Start({dir.filePath(QStringLiteral("card"))});
    SetFirstPassword(QStringLiteral("pw"));
    const QString main = WaitForPlaying(fronts[0]);
    ASSERT_FALSE(main.isEmpty()) << m_player.readAll().toStdString();
    const QString notice = WaitForWindow(QStringLiteral("^dashplay$"), 20000);
    ASSERT_FALSE(notice.isEmpty()) << "no notice";
    ASSERT_NE(notice, main);
    Capture(notice, QRect(QPoint(0, 0), WindowGeometry(notice).size()), QStringLiteral("cut-short-notice"));
    const QImage list = Capture(main, kList, QStringLiteral("cut-short-list"));

    EXPECT_GE(WaitForFrontFrame(main, [](int frame) { return frame >= 15; }).frame, 15)
        << "the rebuilt recording plays";
    EXPECT_FALSE(WaitForPlaying(fronts[1]).isEmpty())
        << "the list goes on: " << WindowName(main).toStdString();
    EXPECT_GE(WaitForFrontFrame(main, [](int frame) { return frame >= 15; }).frame, 15) << "and plays";
    EXPECT_FALSE(Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("^dashplay$")})
                     .isEmpty())
        << "the notice is still open";
}

// The main window on a large screen: resized to 1880 x 1040 the front view
// grows with it (its picture, the same paused one, read by its frame code
// over the grown rectangle, 2.9 times the area); F11 fills the screen and
// Escape gives the window back its size.
TEST_F(PlayerDailyUse, TheWindowGrowsAndFullScreenFillsTheScreen)
{
    const QStringList fronts =
        QDir(Record(QString())).entryList({QStringLiteral("*NF.MP4")}, QDir::Files, QDir::Name);
    Start({Card()});
    SetFirstPassword(QStringLiteral("pw"));
    const QString main = WaitForPlaying(fronts[0]);
    ASSERT_FALSE(main.isEmpty()) << m_player.readAll().toStdString();
    QThread::msleep(500);
    Key(QStringLiteral("space"));
    QThread::msleep(600);
    const ShownCode paused = Shown(main).first;
    ASSERT_GE(paused.frame, 0);

    // The view keeps 8 pixels to the window's left, top and panel edges.
    const QRect grown(kFrontView.topLeft(), kFrontView.size() + QSize(600, 320));
    const auto frontIn = [&](const QRect &view) {
        return ReadShownCode(RootCapture(view.translated(WindowGeometry(main).topLeft())));
    };
    Xdotool({QStringLiteral("windowmove"), main, QStringLiteral("0"), QStringLiteral("0")});
    Xdotool({QStringLiteral("windowsize"), main, QStringLiteral("1880"), QStringLiteral("1040")});
    ASSERT_TRUE(WaitUntil([&] { return WindowGeometry(main) == QRect(0, 0, 1880, 1040); }));
    EXPECT_TRUE(WaitUntil([&] { return frontIn(grown).frame == paused.frame; }))
        << "read " << frontIn(grown).frame << " for " << paused.frame;
    EXPECT_FALSE(frontIn(grown).rear);
    EXPECT_GE(double(grown.width()) * grown.height() / (kFrontView.width() * kFrontView.height()), 1.6);
    Capture(main, QRect(QPoint(0, 0), QSize(1880, 1040)), QStringLiteral("grown"));

    const QStringList screen = Xdotool({QStringLiteral("getdisplaygeometry")}).split(u' ');
    ASSERT_EQ(screen.size(), 2);
    const QSize screenSize(screen[0].toInt(), screen[1].toInt());
    Key(QStringLiteral("F11"));
    EXPECT_TRUE(WaitUntil([&] { return WindowGeometry(main) == QRect(QPoint(0, 0), screenSize); }))
        << WindowGeometry(main).width() << "x" << WindowGeometry(main).height();
    const QRect full(kFrontView.topLeft(), kFrontView.size() + screenSize - QSize(1280, 720));
    EXPECT_TRUE(WaitUntil([&] { return frontIn(full).frame == paused.frame; }));
    Key(QStringLiteral("Escape"));
    EXPECT_TRUE(WaitUntil([&] { return WindowGeometry(main).size() == QSize(1880, 1040); }));
}

// Paused, "." and "," move exactly one picture; the wheel magnifies the
// front picture around the pointer (the frame code's strip, above the
// pointer, grows by the wheel's factor) and "0" shows it whole again.
TEST_F(PlayerDailyUse, OnePictureStepsAndTheWheelZoomsAtThePointer)
{
    const QStringList fronts =
        QDir(Record(QString())).entryList({QStringLiteral("*NF.MP4")}, QDir::Files, QDir::Name);
    Start({Card()});
    SetFirstPassword(QStringLiteral("pw"));
    const QString main = WaitForPlaying(fronts[0]);
    ASSERT_FALSE(main.isEmpty()) << m_player.readAll().toStdString();
    QThread::msleep(500);
    Key(QStringLiteral("space"));
    QThread::msleep(600);
    const int start = Shown(main).first.frame;
    ASSERT_GT(start, 0);
    for (const auto &[key, expected] : {std::pair{QStringLiteral("period"), start + 1},
                                        std::pair{QStringLiteral("period"), start + 2},
                                        std::pair{QStringLiteral("comma"), start + 1}}) {
        Key(key);
        const ShownCode shown = WaitForFrontFrame(main, [&](int frame) { return frame == expected; });
        EXPECT_EQ(shown.frame, expected) << key.toStdString();
    }
    QThread::msleep(300);
    EXPECT_EQ(Shown(main).first.frame, start + 1) << "a step plays nothing";

    // The pointer on the middle of the code's second block.
    const samples::FrameCodeGeometry g =
        samples::CodeGeometry(kRecordingSize.width(), kRecordingSize.height());
    const double sx = double(kFrontView.width()) / kRecordingSize.width();
    const double sy = double(kFrontView.height()) / kRecordingSize.height();
    const QPoint pointer(int((g.x0 + 1.5 * g.blockWidth) * sx), int((g.y0 + g.height / 2.0) * sy));
    // How far the code's strip reaches above the pointer: pixels of the
    // block's own colour.
    const auto stripAbove = [&] {
        const QImage view = RootCapture(kFrontView.translated(WindowGeometry(main).topLeft()));
        const int under = qGray(view.pixel(pointer));
        int y = pointer.y();
        while (y > 0 && std::abs(qGray(view.pixel(pointer.x(), y - 1)) - under) < 40)
            --y;
        return pointer.y() - y;
    };
    const int before = stripAbove();
    ASSERT_GT(before, 4);
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), main,
             QString::number(kFrontView.x() + pointer.x()), QString::number(kFrontView.y() + pointer.y())});
    for (int notch = 0; notch < 3; ++notch) // 1.25 ^ 3: 1.95 times
        Xdotool({QStringLiteral("click"), QStringLiteral("4")});
    EXPECT_TRUE(WaitUntil([&] { return stripAbove() >= before * 16 / 10; }))
        << before << " -> " << stripAbove();
    EXPECT_LE(stripAbove(), before * 22 / 10);
    Key(QStringLiteral("0"));
    EXPECT_TRUE(WaitUntil([&] { return std::abs(stripAbove() - before) <= 1; }));
    EXPECT_EQ(Shown(main).first.frame, start + 1);
}

// A second start without a folder lists the folder of the first (nothing
// plays by itself); Space after the settings dialog was opened and closed
// plays, and pauses again.
TEST_F(PlayerDailyUse, ASecondStartListsTheLastFolderAndSpaceWorksAfterADialog)
{
    const QStringList fronts =
        QDir(Record(QString())).entryList({QStringLiteral("*NF.MP4")}, QDir::Files, QDir::Name);
    Start({Card()});
    SetFirstPassword(QStringLiteral("pw"));
    QString main = WaitForPlaying(fronts[0]);
    ASSERT_FALSE(main.isEmpty()) << m_player.readAll().toStdString();
    ClickAt(main, 1252, 18); // "close"
    ASSERT_TRUE(m_player.waitForFinished(30000));

    Start({});
    const QString unlock = WaitForWindow(QStringLiteral("^Unlock"));
    ASSERT_FALSE(unlock.isEmpty()) << m_player.readAll().toStdString();
    ClickAt(unlock, 180, 134);
    Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("pw")});
    Key(QStringLiteral("Return"));
    main = WaitForWindow(QStringLiteral("^dashplay$"));
    ASSERT_FALSE(main.isEmpty()) << m_player.readAll().toStdString();
    std::vector<RowBand> rows;
    EXPECT_TRUE(WaitUntil([&] {
        rows = Rows(RootCapture(kList.translated(WindowGeometry(main).topLeft())));
        return rows.size() == 4;
    })) << rows.size() << " rows";
    EXPECT_EQ(WindowName(main).toStdString(), "dashplay");

    ClickAt(main, 1120, 18); // "setting"
    const QString setupTitle = QStringLiteral("^Recorder settings");
    const QString setup = WaitForWindow(setupTitle, 20000);
    ASSERT_FALSE(setup.isEmpty()) << "no settings dialog";
    // It asks for the card's folder first; without a card, it says so and
    // closes when told OK.
    const QString chooser = WaitForWindow(QStringLiteral("^SD Card Drive selection"), 20000);
    ASSERT_FALSE(chooser.isEmpty()) << "no drive selection";
    QThread::msleep(300);
    const QRect chooserBox = WindowGeometry(chooser);
    ClickAt(chooser, chooserBox.width() - 45, chooserBox.height() - 24); // "Cancel"
    QString note;
    WaitUntil([&] {
        for (const QString &window : Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--name"), QStringLiteral("^dashplay$")})
                                         .split(u'\n', Qt::SkipEmptyParts))
            if (window != main)
                note = window;
        return !note.isEmpty();
    });
    if (!note.isEmpty()) {
        QThread::msleep(300);
        const QRect noteBox = WindowGeometry(note);
        ClickAt(note, noteBox.width() - 68, noteBox.height() - 28); // "OK"
    }
    if (!WaitUntil(
            [&] {
                return Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), setupTitle})
                    .isEmpty();
            },
            3000))
        ClickAt(setup, 380, 564); // "cancel"
    EXPECT_TRUE(WaitUntil([&] {
        return Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        setupTitle})
            .isEmpty();
    })) << "the settings dialog stays";
    Key(QStringLiteral("space"));
    EXPECT_FALSE(WaitForPlaying(fronts[0]).isEmpty()) << "Space did not play";
    QThread::msleep(500);
    Key(QStringLiteral("space"));
    QThread::msleep(400);
    const int paused = Shown(main).first.frame;
    QThread::msleep(500);
    EXPECT_EQ(Shown(main).first.frame, paused) << "Space did not pause";
    EXPECT_TRUE(Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                         setupTitle})
                    .isEmpty())
        << "Space opened the settings";
}

} // namespace
