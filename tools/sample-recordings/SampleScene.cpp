/*
 * Paints test pictures in two stages: the constructor draws sky, ground and road once, and Render
 * copies that backdrop and lays the moving parts, the texts and the frame code over it. Everything
 * except the lane marks follows from the arguments alone. The marks depend on the distance summed
 * up over earlier calls, so frames need to be rendered in ascending order without gaps. The
 * returned reference is to the one picture that the next call replaces.
 */
#include "SampleScene.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace samples
{

// Integer division leaves spare pixels, which are split between the two sides: 640x360 gives
// blocks of 640 / 17 = 37 pixels, a row of 629, x0 = 5, height 30 and y0 = 330.
FrameCodeGeometry CodeGeometry(int width, int height)
{
    FrameCodeGeometry g;
    g.blockWidth = std::max(1, width / kCodeBlocks);
    g.height = std::max(12, height / 12);
    g.x0 = (width - g.blockWidth * kCodeBlocks) / 2;
    g.y0 = height - g.height;
    return g;
}

SampleScene::SampleScene(int width, int height, Channel channel)
    : m_background(width, height, QImage::Format_RGB32), m_frame(width, height, QImage::Format_RGB32),
      m_channel(channel)
{
    QPainter p(&m_background);
    // Render works out the same horizon for the marks and the ball, so the two formulas must
    // change together.
    const int horizon = height * 2 / 5;
    QLinearGradient sky(0, 0, 0, horizon);
    if (channel == Channel::Front) {
        sky.setColorAt(0, QColor(40, 90, 180));
        sky.setColorAt(1, QColor(170, 200, 235));
    } else {
        sky.setColorAt(0, QColor(150, 60, 40));
        sky.setColorAt(1, QColor(240, 180, 120));
    }
    p.fillRect(0, 0, width, horizon, sky);
    p.fillRect(0, horizon, width, height - horizon, QColor(70, 120, 60));
    QPainterPath road;
    road.moveTo(width * 0.45, horizon);
    road.lineTo(width * 0.55, horizon);
    road.lineTo(width * 0.95, height);
    road.lineTo(width * 0.05, height);
    road.closeSubpath();
    p.fillPath(road, QColor(80, 80, 85));
}

const QImage &SampleScene::Render(int frame, int fps, const QString &clock, double speedKmh)
{
    const int w = m_frame.width(), h = m_frame.height();
    const int horizon = h * 2 / 5;
    // 64 bits keep frame * 1000 from overflowing in long recordings. Frame 100 at 30 fps gives
    // 3333 ms.
    const qint64 ms = qint64(frame) * 1000 / fps;
    // A jump or a repeated frame starts the drive again from zero. As m_lastFrame begins at -1,
    // frame 0 counts as a regular next frame.
    if (frame != m_lastFrame + 1)
        m_roadOffset = 0;
    // 36 km/h is 10 m/s, a third of a metre per frame at 30 fps. A negative speed counts as
    // standing still.
    m_roadOffset += std::max(0.0, speedKmh) / 3.6 / fps; // metres driven
    m_lastFrame = frame;

    m_frame = m_background.copy();
    QPainter p(&m_frame);
    p.setRenderHint(QPainter::Antialiasing);

    // Lane marks every 6 m, seen in perspective; the rear camera sees them recede.
    const double phase = std::fmod(m_roadOffset, 6.0) / 6.0;
    for (int k = 0; k < 8; ++k) {
        // When the phase wraps from 1 to 0, mark k has just reached the place where mark k + 1
        // stood, so the row moves on without a jump. Squaring d below crowds the marks towards the
        // horizon: d = 0.5 lies only a quarter of the way down.
        double d = (k + (m_channel == Channel::Front ? phase : 1.0 - phase)) / 8.0; // 0 far .. 1 near
        const double y0 = horizon + (h - horizon) * d * d;
        const double y1 = horizon + (h - horizon) * std::min(1.0, (d + 0.05) * (d + 0.05));
        const double half0 = w * 0.004 + w * 0.01 * d;
        p.fillRect(QRectF(w / 2.0 - half0, y0, 2 * half0, std::max(1.0, y1 - y0)), QColor(235, 235, 210));
    }

    // A ball that crosses the picture and back every four seconds.
    const double t = (ms % 4000) / 2000.0;
    // t runs from 0 to 2 and is folded at 1, so the centre moves between 10% and 90% of the width;
    // at 1000 ms t is 0.5 and the ball is in the middle.
    const double x = (t < 1 ? t : 2 - t) * (w * 0.8) + w * 0.1;
    const double r = h / 14.0;
    p.setBrush(m_channel == Channel::Front ? QColor(250, 200, 30) : QColor(40, 200, 230));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(x, horizon - r * 1.2), r, r);

    // In step with the beep of the sound track.
    if (ms % 1000 < 100)
        p.fillRect(QRectF(w - h / 8.0, 0, h / 8.0, h / 8.0), Qt::white);

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(std::max(10, h / 10));
    p.setFont(font);
    p.setPen(Qt::white);
    const QString time = QStringLiteral("%1:%2:%3.%4")
                             .arg(ms / 3600000, 2, 10, QLatin1Char('0'))
                             .arg(ms / 60000 % 60, 2, 10, QLatin1Char('0'))
                             .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                             .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    // Text is placed by its baseline, so the first one sits a full line below the top edge.
    const int line = font.pixelSize() + font.pixelSize() / 4;
    p.drawText(QPointF(h / 30.0, line),
               m_channel == Channel::Front ? QStringLiteral("FRONT") : QStringLiteral("REAR"));
    p.drawText(QPointF(h / 30.0, 2 * line), time);
    QFont small = font;
    small.setBold(false);
    small.setPixelSize(std::max(8, h / 18));
    p.setFont(small);
    p.drawText(QPointF(h / 30.0, 2 * line + small.pixelSize() * 1.4), QStringLiteral("#%1  %2  %3 km/h")
                                                                          .arg(frame, 6, 10, QLatin1Char('0'))
                                                                          .arg(clock)
                                                                          .arg(qRound(speedKmh)));

    // The frame code, on a grey band so its edges stay sharp.
    const FrameCodeGeometry g = CodeGeometry(w, h);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(0, g.y0, w, g.height, QColor(128, 128, 128));
    // Block i shows bit 16 - i of the frame number: frame 5 turns blocks 14 and 16 white. Only 16
    // bits fit, so the code repeats after 65536 frames.
    for (int i = 0; i < kCodeBlocks; ++i) {
        bool bit;
        if (i == 0)
            bit = m_channel == Channel::Rear;
        else
            bit = (frame >> (kCodeBlocks - 1 - i)) & 1;
        p.fillRect(g.x0 + i * g.blockWidth, g.y0, g.blockWidth, g.height, bit ? Qt::white : Qt::black);
    }
    return m_frame;
}

} // namespace samples
