// The windows the player opens over its main window, as the screen shows
// them to the user: the about box, the large map window and a tooltip, read
// back from the X server's screen (one GetImage of the root window, not of
// the window itself), on a plain X server without a window manager, with and
// without a compositor.
//
// Not with `xwd -root`: on finding windows with colormaps of their own (Qt
// gives every window one) xwd reads the screen window by window, and takes a
// window that lies wholly inside another of the same visual and colormap for
// a part of that one. It then reads a dialog over the main window from the
// main window: black where the main window is covered, or, under a
// compositor, the main window's own pixels, as if the dialog were not there.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "X11Driver.h" // last: Xlib's macros

using x11test::ClickAt;
using x11test::WaitForWindow;
using x11test::Xdotool;

namespace
{

void MoveTo(const QString &window, int x, int y)
{
    Xdotool({u"mousemove"_qs, u"--window"_qs, window, QString::number(x), QString::number(y)});
}

// The whole screen's own pixels.
QImage Screen()
{
    const QStringList size = Xdotool({u"getdisplaygeometry"_qs}).split(u' ');
    return x11test::RootCapture(QRect(0, 0, size.value(0).toInt(), size.value(1).toInt()));
}

// One property of a window as xprop prints it.
QString Property(const QString &window, const QString &name)
{
    QProcess xprop;
    xprop.start(u"xprop"_qs, {u"-id"_qs, window, name});
    xprop.waitForFinished(10000);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
}

// What an area of the screen holds: the share of its pixels near `colour`
// (each channel within 10), how many colours it has (at 4 bits a channel),
// and where the pixels near `mark` are.
struct Look {
    double share = 0;
    int colours = 0;
    QRect marked;
};

Look LookAt(const QImage &screen, const QRect &area, QColor colour, QColor mark = QColor())
{
    Look look;
    QSet<int> colours;
    int near = 0, count = 0;
    const auto close = [](QColor a, QColor b, int by) {
        return std::abs(a.red() - b.red()) <= by && std::abs(a.green() - b.green()) <= by &&
               std::abs(a.blue() - b.blue()) <= by;
    };
    const QRect inside = area & screen.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = screen.pixelColor(x, y);
            colours.insert((pixel.red() >> 4) << 8 | (pixel.green() >> 4) << 4 | pixel.blue() >> 4);
            near += close(pixel, colour, 10);
            ++count;
            if (mark.isValid() && close(pixel, mark, 24))
                look.marked |= QRect(x, y, 1, 1);
        }
    look.share = count ? double(near) / count : 0;
    look.colours = static_cast<int>(colours.size());
    return look;
}

// Keeps a look at the screen for whoever reads the test's output.
QString Keep(const QImage &screen, const QString &name)
{
    const QString path = QDir(QDir::tempPath()).filePath(u"dashplay-screen-"_qs + name + u".png"_qs);
    screen.save(path);
    return path;
}

// The skin's window colour and its accent, the colour of the route.
const QColor kWindow(0x1C, 0x1F, 0x24);
const QColor kPanel(0x26, 0x2A, 0x31);
const QColor kAccent(0x3D, 0x9B, 0xFF);

// A process of ours, ended with the test.
class Started
{
public:
    ~Started()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000)) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    }
    QProcess process;
};

class WindowsOnScreen : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_card = new QTemporaryDir;
        // The recording is drawn offscreen; only the player needs the server.
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        const QByteArray display = qgetenv("DISPLAY");
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qunsetenv("DISPLAY");
        s_sample = testsupport::RunCli({u"make-sample"_qs, s_card->filePath(u"RECORD"_qs), u"--files"_qs,
                                        u"1"_qs, u"--seconds"_qs, u"20"_qs, u"--size"_qs, u"320x180"_qs});
        qputenv("QT_QPA_PLATFORM", platform);
        qputenv("DISPLAY", display);
    }
    static void TearDownTestSuite()
    {
        delete s_card;
        s_card = nullptr;
    }

    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        ASSERT_EQ(s_sample.status, 0) << s_sample.err.toStdString();
        ASSERT_TRUE(home.isValid());
    }

    // Starts the player on the card, gives it its first password and waits
    // for the main window; its window id.
    QString StartPlayer()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_qs, home.path());
        env.insert(u"XDG_CONFIG_HOME"_qs, home.filePath(u"config"_qs));
        env.insert(u"GST_AUDIO_SINK_OVERRIDE"_qs, u"fakeaudiosink"_qs);
        env.insert(u"ASAN_OPTIONS"_qs, u"detect_leaks=0"_qs);
        player.process.setProcessEnvironment(env);
        player.process.setProcessChannelMode(QProcess::MergedChannels);
        player.process.start(testsupport::BinPath(u"dashplay"_qs), {s_card->path()});
        if (!player.process.waitForStarted())
            return {};
        const QString set = WaitForWindow(u"^Set a password – dashplay$"_qs);
        if (set.isEmpty())
            return Diagnose("no password dialog");
        ClickAt(set, 180, 134); // "n_pw" of the shipped set.xml
        Xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u"open sesame"_qs});
        ClickAt(set, 180, 196); // "c_pw"
        Xdotool({u"type"_qs, u"--delay"_qs, u"20"_qs, u"open sesame"_qs});
        ClickAt(set, 292, 260); // "ok"
        const QString main = WaitForWindow(u"^dashplay( – .*)?$"_qs);
        return main.isEmpty() ? Diagnose("no main window") : main;
    }

    // What the screen and the player show when a window does not come.
    QString Diagnose(const char *what)
    {
        QStringList names;
        for (const QString &w :
             Xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--name"_qs, u"."_qs}).split(u'\n'))
            names << Xdotool({u"getwindowname"_qs, w});
        const QString shot = Keep(Screen(), u"failed"_qs);
        player.process.waitForFinished(1000);
        ADD_FAILURE() << what << "; windows: " << names.join(u" | "_qs).toStdString() << "; screen "
                      << shot.toStdString() << "; player "
                      << (player.process.state() == QProcess::Running ? "running" : "ended") << " exit "
                      << player.process.exitCode() << "\n"
                      << player.process.readAll().toStdString();
        return {};
    }

    // The player's visible windows other than `main`.
    QStringList OtherWindows(const QString &main)
    {
        QStringList windows = Xdotool({u"search"_qs, u"--onlyvisible"_qs, u"--pid"_qs,
                                       QString::number(player.process.processId())})
                                  .split(u'\n', Qt::SkipEmptyParts);
        windows.removeAll(main);
        return windows;
    }

    // Opens the tooltip, the about box and the map window with the main
    // window's buttons of the shipped viewer.xml, and looks at each on the
    // screen.
    void LookAtEveryWindow(const QString &mode)
    {
        const QString main = StartPlayer();
        ASSERT_FALSE(main.isEmpty());
        QThread::msleep(2000); // playing, the map page in

        // A tooltip: the pointer rests on "about".
        MoveTo(main, 1160, 16);
        MoveTo(main, 1164, 18);
        QString tip;
        QElapsedTimer clock;
        clock.start();
        while (tip.isEmpty() && clock.elapsed() < 5000) {
            QThread::msleep(100);
            tip = OtherWindows(main).value(0);
        }
        QThread::msleep(300);
        QImage screen = Screen();
        ASSERT_FALSE(screen.isNull());
        const QString tipShot = Keep(screen, mode + u"-tooltip"_qs);
        ASSERT_FALSE(tip.isEmpty()) << "no tooltip " << tipShot.toStdString();
        const QRect tipArea = x11test::WindowGeometry(tip);
        // Its body in the panel colour, with its text: at least a third of
        // the balloon's box (the point and the corners are not drawn).
        const Look tipLook = LookAt(screen, tipArea, kPanel);
        EXPECT_GT(tipLook.share, 0.33) << tipShot.toStdString();
        EXPECT_GE(tipLook.colours, 8) << tipShot.toStdString();
        MoveTo(main, 600, 300);

        // The about box.
        ClickAt(main, 1164, 18);
        const QString about = WaitForWindow(u"^About dashplay$"_qs);
        ASSERT_FALSE(about.isEmpty());
        QThread::msleep(800);
        screen = Screen();
        const QString aboutShot = Keep(screen, mode + u"-about"_qs);
        const Look aboutLook = LookAt(screen, x11test::WindowGeometry(about), kWindow);
        EXPECT_GT(aboutLook.share, 0.5) << aboutShot.toStdString();
        EXPECT_GE(aboutLook.colours, 16) << aboutShot.toStdString();
        // (Sent to the focused window: "key --window" fails on a window that
        // closes on the press and leaves the key held down in the server.)
        Xdotool({u"key"_qs, u"Escape"_qs});
        QThread::msleep(500);

        // The large map window: the map view, then "map_zoom".
        ClickAt(main, 1010, 314); // "list_map"
        QThread::msleep(500);
        ClickAt(main, 1206, 314); // "map_zoom"
        const QString map = WaitForWindow(u"^Route map – dashplay$"_qs);
        ASSERT_FALSE(map.isEmpty());
        QThread::msleep(2500);
        screen = Screen();
        const QString mapShot = Keep(screen, mode + u"-map"_qs);
        const QRect mapArea = x11test::WindowGeometry(map);
        // The bare map (no tiles here) in the window colour, the title, the
        // notice, and the route in the accent colour, fitted to the window:
        // its middle near the map's middle.
        // (Inside its rounded corners, below its title.)
        const Look mapLook = LookAt(screen, mapArea.adjusted(12, 40, -12, -12), kWindow, kAccent);
        EXPECT_GT(mapLook.share, 0.5) << mapShot.toStdString();
        EXPECT_GE(mapLook.colours, 16) << mapShot.toStdString();
        ASSERT_FALSE(mapLook.marked.isEmpty()) << "no route " << mapShot.toStdString();
        SCOPED_TRACE(QStringLiteral("map window at %1,%2 %3x%4, route at %5,%6 %7x%8")
                         .arg(mapArea.x())
                         .arg(mapArea.y())
                         .arg(mapArea.width())
                         .arg(mapArea.height())
                         .arg(mapLook.marked.x())
                         .arg(mapLook.marked.y())
                         .arg(mapLook.marked.width())
                         .arg(mapLook.marked.height())
                         .toStdString());
        const QPoint off = mapLook.marked.center() - mapArea.center();
        EXPECT_LT(std::abs(off.x()), mapArea.width() / 6) << mapShot.toStdString();
        EXPECT_LT(std::abs(off.y()), mapArea.height() / 6) << mapShot.toStdString();
        EXPECT_GT(mapLook.marked.width(), mapArea.width() / 10)
            << "drawn, not a dot " << mapShot.toStdString();
        // A tool window of the main window.
        EXPECT_TRUE(Property(map, u"WM_TRANSIENT_FOR"_qs)
                        .endsWith(QStringLiteral("0x%1").arg(main.toULongLong(), 0, 16)))
            << Property(map, u"WM_TRANSIENT_FOR"_qs).toStdString();
        EXPECT_TRUE(Property(map, u"_NET_WM_WINDOW_TYPE"_qs).contains(u"_NET_WM_WINDOW_TYPE_UTILITY"_qs));
    }

    static inline QTemporaryDir *s_card = nullptr;
    static inline testsupport::ProcessResult s_sample;
    QTemporaryDir home;
    Started player;
};

TEST_F(WindowsOnScreen, DrawnOnAScreenWithoutAWindowManager)
{
    LookAtEveryWindow(u"plain"_qs);
}

TEST_F(WindowsOnScreen, DrawnUnderACompositor)
{
    if (QStandardPaths::findExecutable(u"xcompmgr"_qs).isEmpty())
        FAIL() << "xcompmgr is missing (scripts/setup installs it)";
    Started compositor;
    compositor.process.start(u"xcompmgr"_qs, QStringList());
    ASSERT_TRUE(compositor.process.waitForStarted());
    QThread::msleep(500);
    ASSERT_EQ(compositor.process.state(), QProcess::Running)
        << compositor.process.readAllStandardError().toStdString();
    LookAtEveryWindow(u"composited"_qs);
}

} // namespace
