#pragma once

// A recording's data track line by line, as the player reads it. Tests that
// include this link dp_playback.

#include "datatrack/CDataTrackReader.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace testsupport
{

// One line of the data track with its media time.
struct DataLine {
    int timeMs = 0;
    QByteArray bytes;
    bool operator==(const DataLine &) const = default;
};

// Every line of the recording's data track; none when it cannot be opened.
inline std::vector<DataLine> DataLines(const QString &path)
{
    std::vector<DataLine> lines;
    datatrack::CDataTrackReader reader;
    if (!reader.Open(path))
        return lines;
    DataLine line;
    for (int r; (r = reader.ReadLine(line.bytes, line.timeMs)) != datatrack::CDataTrackReader::kEndOfTrack;)
        if (r == datatrack::CDataTrackReader::kLine)
            lines.push_back(line);
    return lines;
}

} // namespace testsupport
