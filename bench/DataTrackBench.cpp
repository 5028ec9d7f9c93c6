// Reading a recording's whole data track: our index-driven reader against
// demuxing the file with libavformat, warm and with the file evicted from the
// page cache. The recording comes from DATATRACK_FILE (see
// datatrack-vs-ffprobe.sh, which writes a 3-minute 1080p two-track file and
// compares with ffprobe in the same run).

#include "datatrack/CDataTrackReader.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include "platform/av/AvHandles.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace
{

QString g_file;

// Drops the file's pages from the page cache, as after a fresh card insert.
void Evict(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

int ReadAll()
{
    datatrack::CDataTrackReader reader;
    if (!reader.Open(g_file))
        return -1;
    QByteArray line;
    int t = 0, lines = 0;
    for (int r; (r = reader.ReadLine(line, t)) != datatrack::CDataTrackReader::kEndOfTrack;)
        lines += r == datatrack::CDataTrackReader::kLine;
    return lines;
}

// Only the index: opening the container and finding the track.
int OpenOnly()
{
    datatrack::CDataTrackReader reader;
    return reader.Open(g_file) ? reader.SampleCount() : -1;
}

int DemuxAll()
{
    const platform::AvInputPtr input = platform::OpenAvInput(QFile::encodeName(g_file).constData());
    if (!input)
        return -1;
    AVFormatContext *fmt = input.get();
    int index = -1;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i]->codecpar->codec_id == AV_CODEC_ID_MOV_TEXT)
            index = int(i);
    const platform::AvPacketPtr packet(av_packet_alloc());
    AVPacket *pkt = packet.get();
    int lines = 0;
    while (av_read_frame(fmt, pkt) >= 0) {
        lines += pkt->stream_index == index && pkt->size > 2;
        av_packet_unref(pkt);
    }
    return lines;
}

void Run(benchmark::State &state, int (*read)(), bool cold)
{
    int lines = 0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            Evict(g_file);
            state.ResumeTiming();
        }
        lines = read();
        benchmark::DoNotOptimize(lines);
    }
    if (lines <= 0)
        state.SkipWithError("no data track read");
    state.counters["lines"] = lines;
}

void BM_ReaderWarm(benchmark::State &s)
{
    Run(s, ReadAll, false);
}
void BM_ReaderCold(benchmark::State &s)
{
    Run(s, ReadAll, true);
}
void BM_OpenCold(benchmark::State &s)
{
    Run(s, OpenOnly, true);
}
void BM_DemuxWarm(benchmark::State &s)
{
    Run(s, DemuxAll, false);
}
void BM_DemuxCold(benchmark::State &s)
{
    Run(s, DemuxAll, true);
}

BENCHMARK(BM_ReaderWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderCold)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenCold)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DemuxWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemuxCold)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    const char *file = std::getenv("DATATRACK_FILE");
    if (!file || !*file) {
        std::fputs("set DATATRACK_FILE to a recording (bench/datatrack-vs-ffprobe.sh makes one)\n", stderr);
        return 2;
    }
    g_file = QString::fromLocal8Bit(file);
    av_log_set_level(AV_LOG_ERROR);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
