#pragma once

// Sample recordings for the rebuild tests: written by the sample writer, cut the
// way power loss cuts them (media kept up to a byte, the index never
// written), damaged, and read back packet by packet and line by line.

#include "DataLines.h"
#include "SampleFiles.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include "platform/av/AvHandles.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace repairtest
{

// Writes sample recordings (as make-sample does) into dir; the files, front first.
inline QStringList MakeSample(const QString &dir, const QStringList &options)
{
    return testsupport::MakeSampleFiles(QStringList{dir} + options);
}

// One packet as libavformat reads it back.
struct Packet {
    qint64 pos = -1;
    qint64 size = 0;
    qint64 timeUs = 0;     // presentation time
    qint64 durationUs = 0; // one frame (for the tolerance of times)
    QByteArray digest;
};
using Streams = std::vector<std::vector<Packet>>;

// Every packet of every stream, in each stream's order.
inline Streams ReadPackets(const QString &path)
{
    Streams streams;
    const platform::AvInputPtr in = platform::OpenAvInput(QFile::encodeName(path).constData());
    if (!in) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return streams;
    }
    streams.resize(in->nb_streams);
    const platform::AvPacketPtr packet(av_packet_alloc());
    AVPacket *p = packet.get();
    const AVRational us{1, 1000000};
    while (av_read_frame(in.get(), p) >= 0) {
        const AVStream *st = in->streams[p->stream_index];
        Packet k;
        k.pos = p->pos;
        k.size = p->size;
        k.timeUs = av_rescale_q(p->pts, st->time_base, us);
        k.durationUs = av_rescale_q(p->duration, st->time_base, us);
        k.digest = QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(p->data), p->size),
                                            QCryptographicHash::Md5);
        streams[size_t(p->stream_index)].push_back(k);
        av_packet_unref(p);
    }
    return streams;
}

using testsupport::DataLines;
using Line = testsupport::DataLine;

using testsupport::ReadAll;
using testsupport::WriteAll;

// Offset of the mdat box of a finished file.
inline qint64 MdatOffset(const QByteArray &file)
{
    qint64 off = 0;
    while (off + 8 <= file.size()) {
        const quint32 size = qFromBigEndian<quint32>(file.constData() + off);
        if (file.mid(off + 4, 4) == "mdat")
            return off;
        if (size < 8)
            return -1;
        off += size;
    }
    return -1;
}

// The file as power loss leaves it: its bytes up to `at`, the media data box
// still of size 0 ("to the end of the file", as the muxer wrote it first).
inline QByteArray CutAt(const QByteArray &file, qint64 at)
{
    QByteArray cut = file.left(at);
    const qint64 mdat = MdatOffset(file);
    if (mdat >= 0 && mdat + 4 <= cut.size())
        std::fill(cut.begin() + mdat, cut.begin() + mdat + 4, '\0');
    return cut;
}

// The end of the media data of a finished file: past its last sample.
inline qint64 MediaEnd(const Streams &streams)
{
    qint64 end = 0;
    for (const auto &s : streams)
        for (const Packet &p : s)
            end = std::max(end, p.pos + p.size);
    return end;
}

inline QString Ffmpeg()
{
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}

// Remuxes with the ffmpeg program (stream copy): its own interleaving.
inline bool Remux(const QString &in, const QString &out, bool withData)
{
    QProcess p;
    QStringList args{"-v", "error", "-y", "-i", in};
    if (withData)
        args << "-map"
             << "0";
    else
        args << "-map"
             << "0:v"
             << "-map"
             << "0:a?";
    args << "-c"
         << "copy" << out;
    p.start(Ffmpeg(), args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace repairtest
