#pragma once

// Sample recordings for the export tests and what their data tracks hold.

#include "SampleFiles.h"
#include "TestSupport.h"
#include "drivingdata/CV900Parser.h"
#include "playback/CDataTrackCollector.h"
#include "playback/CDataTrackReader.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

// Readable QStrings in test failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace exporttest
{

// Writes the recordings make-sample would write into a new folder below
// root; the paths written, front file first (the test fails when that fails).
inline QStringList MakeSample(const QString &root, const QString &name, const QStringList &options)
{
    const QString dir = QDir(root).filePath(name);
    QDir().mkpath(dir);
    QStringList files;
    for (const QString &path : testsupport::MakeSampleFiles(QStringList{dir} + options))
        files << (QDir::isAbsolutePath(path) ? path : QDir(dir).filePath(QFileInfo(path).fileName()));
    return files;
}

// Every line of a recording's data track with its media time.
struct Line {
    int timeMs = 0;
    QByteArray bytes;
    bool operator==(const Line &) const = default;
};

inline std::vector<Line> DataLines(const QString &path)
{
    std::vector<Line> lines;
    playback::CDataTrackReader reader;
    if (!reader.Open(path))
        return lines;
    QByteArray line;
    int t = 0;
    for (int r; (r = reader.ReadLine(line, t)) != playback::CDataTrackReader::kEndOfTrack;)
        if (r == playback::CDataTrackReader::kLine)
            lines.push_back({t, line});
    return lines;
}

// The track as the player collects it, with the model parser.
inline playback::CCollectedTrack Collect(const QString &path, drivingdata::CGpsArray *fixes = nullptr)
{
    playback::CDataTrackReader reader;
    drivingdata::CV900Parser parser;
    if (!reader.Open(path))
        return {};
    return playback::CDataTrackCollector::Collect(parser, reader, 0, fixes);
}

} // namespace exporttest

namespace exporttest
{

// The frame number in a picture's frame code (docs/recording-format.md), read
// at the same relative places in a scaled picture; -1 for a rear picture.
inline int FrameNumber(const QImage &image)
{
    const int w = image.width(), h = image.height();
    const double block = w / 17.0;
    const int y = h - std::max(12, h / 12) / 2;
    int n = 0;
    for (int i = 0; i < 17; ++i) {
        const QRgb px = image.pixel(int(block * i + block / 2), y);
        const bool white = (qRed(px) + qGreen(px) + qBlue(px)) / 3 >= 128;
        if (i == 0 && white)
            return -1;
        if (i > 0)
            n = n * 2 + (white ? 1 : 0);
    }
    return n;
}

} // namespace exporttest
