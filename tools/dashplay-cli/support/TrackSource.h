#pragma once

#include "drivingdata/CGpsArray.h"
#include "datatrack/CDataTrackCollector.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <utility>

namespace cli
{

// One recording's data track as track prints it.
struct Collected {
    datatrack::CCollectedTrack track;
    drivingdata::CGpsArray fixes;
    std::int64_t durationMs = 0;
    // The first reading of each (time, tag), looked up once a fix.
    QHash<std::pair<std::int64_t, std::int32_t>, float> readingSpeeds;

    void IndexReadings()
    {
        readingSpeeds.reserve(qsizetype(track.speeds.size()));
        for (const drivingdata::CSpeedItem &r : track.speeds)
            if (!readingSpeeds.contains({r.time, r.tag}))
                readingSpeeds.insert({r.time, r.tag}, r.speed);
    }
};

// Where track reads its files from: the moov box alone in dashplay-cli
// (TrackSourceIndex.cpp), the demuxer in dashplay-cli-media
// (TrackSourceDemuxer.cpp).

// Collects one file's track; empty on success, else the one-line reason
// (starting with the path).
QString CollectTrack(const QString &path, bool pulse, Collected &c);

// When these files need the other reader (an edit list that moves times),
// runs the command in the program that has it and returns its status;
// otherwise -1, and the files are read here.
int HandOverTrack(const QStringList &paths);

} // namespace cli
