#pragma once

// Driving the real player on the X server the test runs on: xdotool for
// windows, clicks and keys (through the server, as a user's), and captures
// of the screen's own pixels (the root window), which show what the user
// sees, composited or not. Include it after every other header: Xlib
// defines macros (None, Status, Bool) that clash with names in Qt and gtest.
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <functional>

namespace x11test
{

// Runs xdotool with `args`; its output, trimmed.
inline QString Xdotool(const QStringList &args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    tool.waitForFinished(15000);
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// Waits up to `timeoutMs` for `condition`, looking every 100 ms.
inline bool WaitUntil(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (condition())
            return true;
        QThread::msleep(100);
    }
    return condition();
}

// The first visible window whose title matches the regular expression
// `title`, waiting up to 60 s (a sanitizer build on a busy machine starts
// the web engine slowly); empty when none came.
inline QString WaitForWindow(const QString &title, int timeoutMs = 60000)
{
    QString found;
    WaitUntil(
        [&] {
            found = Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--name"), title})
                        .section(u'\n', 0, 0);
            return !found.isEmpty();
        },
        timeoutMs);
    return found;
}

inline QString WindowName(const QString &window)
{
    return Xdotool({QStringLiteral("getwindowname"), window});
}

// The window's frame on the screen.
inline QRect WindowGeometry(const QString &window)
{
    const QStringList lines =
        Xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}).split(u'\n');
    int values[4] = {0, 0, 0, 0};
    const char *keys[4] = {"X=", "Y=", "WIDTH=", "HEIGHT="};
    for (const QString &line : lines)
        for (int i = 0; i < 4; ++i)
            if (line.startsWith(QLatin1String(keys[i])))
                values[i] = line.mid(int(qstrlen(keys[i]))).toInt();
    return QRect(values[0], values[1], values[2], values[3]);
}

// A left click at a point of a window, through the server.
inline void ClickAt(const QString &window, int x, int y)
{
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x),
             QString::number(y)});
    Xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

inline void Key(const QString &key)
{
    Xdotool({QStringLiteral("key"), key});
}

// The screen's own pixels in `area` (screen coordinates); null when the
// server cannot be reached.
inline QImage RootCapture(const QRect &area)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    XImage *image = XGetImage(display, DefaultRootWindow(display), area.x(), area.y(), unsigned(area.width()),
                              unsigned(area.height()), AllPlanes, ZPixmap);
    QImage result;
    if (image) {
        result = QImage(area.width(), area.height(), QImage::Format_RGB32);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                result.setPixel(x, y, 0xFF000000u | (pixel & 0xFFFFFFu));
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return result;
}

// WCAG relative luminance of an sRGB colour.
inline double Luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

inline double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace x11test
