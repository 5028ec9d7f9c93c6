#pragma once

// Sample recordings for the export tests and what their data tracks hold.

#include "DataLines.h"
#include "SampleFiles.h"
#include "TestSupport.h"
#include "drivingdata/CV900Parser.h"
#include "datatrack/CDataTrackCollector.h"
#include "datatrack/CDataTrackReader.h"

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

using testsupport::DataLines;
using testsupport::MakeSample;
using Line = testsupport::DataLine;

// The track as the player collects it, with the model parser.
inline datatrack::CCollectedTrack Collect(const QString &path, drivingdata::CGpsArray *fixes = nullptr)
{
    datatrack::CDataTrackReader reader;
    drivingdata::CV900Parser parser;
    if (!reader.Open(path))
        return {};
    return datatrack::CDataTrackCollector::Collect(parser, reader, 0, fixes);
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
