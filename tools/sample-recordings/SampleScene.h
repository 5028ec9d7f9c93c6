#pragma once

#include <QImage>
#include <QString>

namespace samples
{

enum class Channel { Front, Rear };

// Frame code: a row of kCodeBlocks equal blocks along the bottom of every
// picture. Block 0 is the channel (black front, white rear); blocks 1 to 16
// hold the frame number from the start of the recording, most significant bit
// first (white = 1). The row is floor(H / 12) high (at least 12 pixels) and
// touches the bottom edge; each block is floor(W / 17) wide and the row is
// centred horizontally. Read the centre pixel of each block: luma >= 128 is 1.
constexpr int kCodeBlocks = 17;

struct FrameCodeGeometry {
    int x0, y0, blockWidth, height;
};
FrameCodeGeometry CodeGeometry(int width, int height);

// Draws the pictures of one camera: a road that moves, a ball that crosses the
// picture every four seconds, the channel name, the media time, the recorder's
// clock and the frame code. The first 100 ms of each second show a white
// square at the top right, in step with the audio beep.
class SampleScene
{
public:
    SampleScene(int width, int height, Channel channel);

    // The picture of frame n (media time n * 1000 / fps ms). clock is the
    // recorder's clock text shown in the picture; speedKmh the car's speed.
    const QImage &Render(int frame, int fps, const QString &clock, double speedKmh);

private:
    QImage m_background;
    QImage m_frame;
    Channel m_channel;
    double m_roadOffset = 0;
    int m_lastFrame = -1;
};

} // namespace samples
