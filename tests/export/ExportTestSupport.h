#pragma once

// Sample recordings for the export tests and what their data tracks hold.

#include "TestSupport.h"
#include "drivingdata/CV900Parser.h"
#include "playback/CDataTrackCollector.h"
#include "playback/CDataTrackReader.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace exporttest
{

// Runs make-sample into a new folder below root; the written paths, front
// file first (the test fails when make-sample does).
inline QStringList MakeSample(const QString &root, const QString &name, const QStringList &options)
{
    const QString dir = QDir(root).filePath(name);
    QDir().mkpath(dir);
    const auto r = testsupport::RunCli(QStringList{QStringLiteral("make-sample"), dir} + options, {}, 300000);
    EXPECT_EQ(r.status, 0) << r.err.constData();
    QStringList files;
    for (const QByteArray &line : r.out.split('\n'))
        if (!line.trimmed().isEmpty())
            files << QString::fromUtf8(line.trimmed());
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
