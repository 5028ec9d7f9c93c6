#pragma once

// Shared by the media engine tests: a render target that records what it is
// given, sample recordings written by dashplay-cli, and readers for the frame
// code that make-sample draws into every picture.

#include "SampleFiles.h"
#include "TestSupport.h"
#include "playback/IRenderTarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace mediatest
{

// Records every call, and checks that frames arrive on the UI thread.
class CRecordingTarget : public playback::IRenderTarget
{
public:
    void SetFit(Fit fit) override
    {
        fitCalls++;
        lastFit = fit;
    }
    void ShowFrame(const QImage &frame) override
    {
        frames++;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            framesOffUiThread++;
        last = frame;
    }

    int fitCalls = 0;
    Fit lastFit = Fit::Stretch;
    int frames = 0;
    int framesOffUiThread = 0;
    QImage last;
};

// Lets queued frame deliveries run.
inline void Spin(int ms)
{
    QTest::qWait(ms);
}

// Writes one sample recording (as make-sample does) into a new folder below root
// and returns the files written (front first); empty on failure.
inline QStringList MakeSample(const QString &root, const QString &name, const QStringList &options)
{
    const QString dir = QDir(root).filePath(name);
    QDir().mkpath(dir);
    QStringList files;
    for (const QString &path : testsupport::MakeSampleFiles(QStringList{dir} + options))
        files << (QDir::isAbsolutePath(path) ? path : QDir(dir).filePath(QFileInfo(path).fileName()));
    return files;
}

// The frame code along the bottom edge: block 0 the channel (false front,
// true rear), blocks 1-16 the frame number, most significant bit first.
struct FrameCode {
    bool rear = false;
    int frame = -1;
};

inline bool BlockIsWhite(const QImage &image, int x, int y)
{
    const QRgb pixel = image.pixel(x, y);
    return (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3 >= 128;
}

inline FrameCode ReadFrameCode(const QImage &image)
{
    FrameCode code;
    if (image.isNull())
        return code;
    const int w = image.width();
    const int h = image.height();
    const int blockWidth = w / 17;
    const int rowHeight = std::max(12, h / 12);
    const int x0 = (w - 17 * blockWidth) / 2;
    const int y = h - rowHeight / 2;
    auto centre = [&](int block) { return x0 + block * blockWidth + blockWidth / 2; };
    code.rear = BlockIsWhite(image, centre(0), y);
    code.frame = 0;
    for (int bit = 1; bit <= 16; ++bit)
        code.frame = (code.frame << 1) | (BlockIsWhite(image, centre(bit), y) ? 1 : 0);
    return code;
}

// Frame shown at position ms of a recording at fps frames per second.
inline int FrameAt(int64_t ms, int fps)
{
    return int(ms * fps / 1000);
}

// Mean of R, G and B over the picture above the frame code.
inline double MeanLevel(const QImage &image)
{
    const int rows = image.height() - std::max(12, image.height() / 12);
    double sum = 0;
    for (int y = 0; y < rows; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            sum += (qRed(line[x]) + qGreen(line[x]) + qBlue(line[x])) / 3.0;
    }
    return rows > 0 ? sum / (double(rows) * image.width()) : 0;
}

} // namespace mediatest
