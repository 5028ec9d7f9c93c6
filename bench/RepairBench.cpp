// Rebuilding cut-short recordings: sample recordings (10 s, 320x180) cut at
// 60 points each, from the first second to the last but one (between
// samples, in the middle of a sample, in the middle of a chunk), rebuilt from
// the recording before them and compared with the uncut original packet by
// packet. Counters per case: the share of the whole samples of each track
// that came back with the same bytes and the same time to within one frame,
// and the samples that were not in the original at all.
#include "recordings/repair/CRecordingRepair.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include "platform/av/AvHandles.h"

#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace
{

// One demuxed packet: its byte range in the file, its time and duration in microseconds whatever
// the stream's time base, and a digest of its bytes, so packets of two files compare without
// keeping their data.
struct Packet {
    qint64 pos, size, timeUs, durationUs;
    QByteArray digest;
};
using Streams = std::vector<std::vector<Packet>>;

// Lists the packets by stream index in reading order; a file that does not open gives an empty
// list.
Streams ReadPackets(const QString &path)
{
    Streams streams;
    const platform::AvInputPtr in = platform::OpenAvInput(QFile::encodeName(path).constData());
    if (!in)
        return streams;
    streams.resize(in->nb_streams);
    const platform::AvPacketPtr packet(av_packet_alloc());
    AVPacket *p = packet.get();
    while (av_read_frame(in.get(), p) >= 0) {
        const AVStream *st = in->streams[p->stream_index];
        const AVRational us{1, 1000000};
        // Everything is taken before av_packet_unref releases the data. A pts of 1 in a time base
        // of 1/30 becomes 33333 us.
        streams[size_t(p->stream_index)].push_back(
            {p->pos, p->size, av_rescale_q(p->pts, st->time_base, us),
             av_rescale_q(p->duration, st->time_base, us),
             QCryptographicHash::hash(QByteArrayView(reinterpret_cast<const char *>(p->data), p->size),
                                      QCryptographicHash::Md5)});
        av_packet_unref(p);
    }
    return streams;
}

// Waits up to ten minutes. A program that does not start, times out or exits non-zero gives an
// empty list, so the caller need only check the size.
QStringList Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QString Cli()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath("../bin/dashplay-cli");
}

// Keeps the first at bytes, then walks the top-level boxes, each starting with a big-endian 32-bit
// size and a four-letter type, and sets the size of mdat to 0, which in MP4 means the box runs to
// the end of the file. With a 32-byte box first and mdat next, bytes 32 to 35 are zeroed. Only the
// copy changes, so the caller's bytes serve for the next cut.
QByteArray CutAt(const QByteArray &file, qint64 at)
{
    QByteArray cut = file.left(at);
    for (qint64 off = 0; off + 8 <= cut.size();) {
        const quint32 size = qFromBigEndian<quint32>(cut.constData() + off);
        if (cut.mid(off + 4, 4) == "mdat") {
            std::fill(cut.begin() + off, cut.begin() + off + 4, '\0');
            break;
        }
        // A smaller size cannot step past its own header, and 0 would keep the walk here for ever.
        if (size < 8)
            break;
        off += size;
    }
    return cut;
}

// The options are split at spaces, so no value may contain one. Keep reference below cut: the
// benchmark checks only cut against the number of files.
struct Case {
    const char *options;
    int cut, reference; // among the files make-sample prints
    bool remux;
};

const std::map<std::string, Case> kCases = {
    {"single_aac_pulse", {"--layout single --audio aac --pulse", 1, 0, false}},
    {"separate_front", {"--layout separate --audio aac", 2, 0, false}},
    {"separate_rear", {"--layout separate --audio aac", 3, 1, false}},
    {"dual_pcm", {"--layout dual --audio pcm", 1, 0, false}},
    {"dual_no_audio", {"--layout dual --audio none", 1, 0, false}},
    {"ffmpeg_remux_aac", {"--layout single --audio aac", 1, 0, true}},
};

void BM_RecoveryAtCutPoints(benchmark::State &state, const std::string &name)
{
    const Case &c = kCases.at(name);
    QTemporaryDir dir;
    const QStringList files = Run(Cli(), QStringList{"make-sample", dir.filePath("rec"), "--seconds", "10",
                                                     "--size", "320x180", "--files", "2"} +
                                             QString::fromLatin1(c.options).split(' '));
    if (files.size() <= c.cut) {
        state.SkipWithError("make-sample failed");
        return;
    }
    QString original = files[c.cut], reference = files[c.reference];
    if (c.remux) {
        // Both files go through ffmpeg with their streams copied, so the container is rewritten
        // but not the coded data, and the cut file and its reference come from the same muxer.
        for (QString *f : {&original, &reference}) {
            const QString out = dir.filePath(QFileInfo(*f).baseName() + "-remux.mp4");
            QProcess::execute(QStandardPaths::findExecutable("ffmpeg"),
                              {"-v", "error", "-y", "-i", *f, "-map", "0", "-c", "copy", out});
            *f = out;
        }
    }
    QFile f(original);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    const Streams whole = ReadPackets(original);

    // Storage order of the samples between 1 s and the last second.
    std::vector<Packet> middle;
    for (const auto &s : whole)
        for (const Packet &p : s)
            if (p.timeUs >= 1000000 && p.timeUs < 9000000)
                middle.push_back(p);
    // The packets were gathered stream by stream; sorting by offset mixes the streams as they are
    // stored, so evenly spaced picks spread over the file.
    std::sort(middle.begin(), middle.end(), [](const Packet &a, const Packet &b) { return a.pos < b.pos; });
    std::vector<qint64> points;
    // With 600 packets the picks are 0, 30 and so on up to 570. A packet of 400 bytes at 1000
    // gives the cuts 1000, 1200 and 1001.
    for (int k = 0; k < 20 && !middle.empty(); ++k) {
        const Packet &p = middle[middle.size() * size_t(k) / 20];
        points.push_back(p.pos);              // between two samples
        points.push_back(p.pos + p.size / 2); // inside one
        points.push_back(p.pos + 1);          // just after its start
    }

    std::map<size_t, std::pair<qint64, qint64>> share; // stream: whole, back
    qint64 foreign = 0, failures = 0;
    for (auto _ : state) {
        for (qint64 at : points) {
            const QString cut = dir.filePath("cut.MP4"), out = dir.filePath("out.MP4");
            QFile w(cut);
            w.open(QIODevice::WriteOnly | QIODevice::Truncate);
            w.write(CutAt(bytes, at));
            w.close();
            const recordings::RepairReport r = recordings::CRecordingRepair().Rebuild(cut, reference, out);
            // A failed rebuild is counted here and its samples stay out of the shares. Going on at
            // once also avoids reading an out.MP4 left by an earlier cut.
            if (!r.ok) {
                ++failures;
                continue;
            }
            const Streams back = ReadPackets(out);
            for (size_t s = 0; s < whole.size() && s < back.size(); ++s) {
                std::vector<const Packet *> expected;
                for (const Packet &p : whole[s])
                    if (p.pos + p.size <= at)
                        expected.push_back(&p);
                share[s].first += qint64(expected.size());
                size_t i = 0;
                // Matches in order, and i moves on only at a match. Expected A B C against rebuilt
                // A X B C gives three back and one foreign; against A C it gives one back, and C
                // counts as foreign because i still waits at B.
                for (const Packet &g : back[s]) {
                    if (i < expected.size() && g.digest == expected[i]->digest &&
                        std::abs(g.timeUs - expected[i]->timeUs) <=
                            std::max<qint64>(1, expected[i]->durationUs)) {
                        ++share[s].second;
                        ++i;
                    } else {
                        ++foreign;
                    }
                }
            }
        }
    }
    // A stream with nothing expected reports 1.0 rather than dividing by zero.
    for (const auto &[s, counts] : share)
        state.counters["stream" + std::to_string(s) + "_share"] =
            counts.first > 0 ? double(counts.second) / double(counts.first) : 1.0;
    state.counters["not_in_original"] = double(foreign);
    state.counters["failed_rebuilds"] = double(failures);
    state.counters["cuts"] = double(points.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    av_log_set_level(AV_LOG_QUIET);
    // One iteration per case, because the counters add up over passes: a second pass would count
    // the same failures and foreign samples again.
    for (const auto &[name, c] : kCases)
        benchmark::RegisterBenchmark(("BM_RecoveryAtCutPoints/" + name).c_str(), BM_RecoveryAtCutPoints, name)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
