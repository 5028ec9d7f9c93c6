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

#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "platform/av/AvHandles.h"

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

// One sample as the demuxer hands it out: its bytes, its time in
// microseconds and whether it is a key frame.
struct Sample {
    QByteArray bytes;
    std::int64_t us = 0;
    bool key = false;
};

// The samples of each track, keyed by "video0", "video1", "audio", "data".
inline std::map<std::string, std::vector<Sample>> Samples(const QString &path)
{
    std::map<std::string, std::vector<Sample>> tracks;
    const platform::AvInputPtr input = platform::OpenAvInput(QFile::encodeName(path).constData());
    if (!input)
        return tracks;
    AVFormatContext *fmt = input.get();
    std::vector<std::string> names;
    int videos = 0;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        switch (fmt->streams[i]->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            names.push_back("video" + std::to_string(videos++));
            break;
        case AVMEDIA_TYPE_AUDIO:
            names.push_back("audio");
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            names.push_back("data");
            break;
        default:
            names.push_back("other");
        }
    }
    const platform::AvPacketPtr packet(av_packet_alloc());
    AVPacket *p = packet.get();
    while (av_read_frame(fmt, p) >= 0) {
        const AVStream *st = fmt->streams[p->stream_index];
        const std::string &name = names[size_t(p->stream_index)];
        if (name != "data" || p->size > 2)
            tracks[name].push_back({QByteArray(reinterpret_cast<const char *>(p->data), p->size),
                                    av_rescale_q(p->pts, st->time_base, AVRational{1, 1000000}),
                                    bool(p->flags & AV_PKT_FLAG_KEY)});
        av_packet_unref(p);
    }
    return tracks;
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
