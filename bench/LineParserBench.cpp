// Line parser throughput, in lines per second (items_per_second).
//
// BM_RecordingMix is one 3-minute recording's data track as the recorder
// writes it: 10 G-sensor lines and one RMC sentence per second, in order. The
// other cases take one line kind at a time.
#include "drivingdata/CTextParser.h"
#include "drivingdata/CV900Parser.h"

#include <QByteArray>
#include <QList>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace
{

// Each benchmark builds its lines before the timed loop starts, then hands them with a fresh
// parser to one shared loop, so only parsing is measured. The parser outlives the passes, so
// whatever state it keeps carries from one pass into the next.
constexpr int kSeconds = 180;
constexpr int kSensorHz = 10;

QByteArray GSensorLine(int i)
{
    QByteArray line("M");
    // Cycles through 0x7D to 0x83, either side of 0x80.
    line.append(static_cast<char>(0x80 + (i % 7) - 3));
    // Appending by character keeps the zero byte, so each line stays four bytes long.
    line.append(static_cast<char>(i % 3 == 0 ? 0x00 : 0x7e)); // zero bytes do occur
    line.append(static_cast<char>(0x60 + (i % 11)));
    return line;
}

QByteArray RmcLine(int second)
{
    // A drive heading north-east at about 50 km/h.
    char text[128];
    // Second 75 gives 120115, with minutes 33.1525 north and 58.2675 east.
    const int hh = 12 + second / 3600, mm = (second / 60) % 60, ss = second % 60;
    std::snprintf(text, sizeof text,
                  "G$GPRMC,%02d%02d%02d.00,A,3733.%04d,N,12658.%04d,E,027.0,045.3,231124,,,A*6C", hh, mm, ss,
                  1000 + second * 7, 2000 + second * 9);
    return QByteArray(text);
}

QList<QByteArray> RecordingMix()
{
    QList<QByteArray> lines;
    for (int s = 0; s < kSeconds; ++s) {
        lines.append(RmcLine(s));
        // The sensor index runs on across seconds, so the byte pattern does not restart with each
        // RMC line; the whole mix is 180 * 11 = 1980 lines.
        for (int k = 0; k < kSensorHz; ++k)
            lines.append(GSensorLine(s * kSensorHz + k));
    }
    return lines;
}

void Run(benchmark::State &state, drivingdata::CTextParser &parser, const QList<QByteArray> &lines)
{
    std::int64_t produced = 0;
    for (auto _ : state) {
        // Tags restart at 0 on each pass and step by 100 per line, whatever its kind.
        std::int32_t tag = 0;
        for (const QByteArray &line : lines) {
            produced += parser.ParseLine(tag, line);
            tag += 100;
        }
        benchmark::DoNotOptimize(parser.CurrentFix());
    }
    // Counts lines fed in, not the results summed in produced, so the rate is comparable between
    // parsers.
    state.SetItemsProcessed(state.iterations() * lines.size());
    benchmark::DoNotOptimize(produced);
}

void BM_RecordingMix(benchmark::State &state)
{
    drivingdata::CV900Parser parser;
    Run(state, parser, RecordingMix());
}

void BM_RecordingMixBaseParser(benchmark::State &state)
{
    drivingdata::CTextParser parser;
    Run(state, parser, RecordingMix());
}

void BM_GSensorLines(benchmark::State &state)
{
    QList<QByteArray> lines;
    for (int i = 0; i < 1000; ++i)
        lines.append(GSensorLine(i));
    drivingdata::CV900Parser parser;
    Run(state, parser, lines);
}

void BM_RmcLines(benchmark::State &state)
{
    QList<QByteArray> lines;
    for (int i = 0; i < 1000; ++i)
        lines.append(RmcLine(i));
    drivingdata::CV900Parser parser;
    Run(state, parser, lines);
}

void BM_PulseLines(benchmark::State &state)
{
    QList<QByteArray> lines;
    // For i = 57 this makes "P$231124 121057 047.50".
    for (int i = 0; i < 1000; ++i)
        lines.append(QByteArray("P$231124 12") + QByteArray::number(1000 + i % 6000).right(4) + " 0" +
                     QByteArray::number(40 + i % 50) + ".50");
    drivingdata::CV900Parser parser;
    // Set before Run so that it holds from the first line.
    parser.SetPulseSwitch(1);
    Run(state, parser, lines);
}

} // namespace

BENCHMARK(BM_RecordingMix);
BENCHMARK(BM_RecordingMixBaseParser);
BENCHMARK(BM_GSensorLines);
BENCHMARK(BM_RmcLines);
BENCHMARK(BM_PulseLines);
BENCHMARK_MAIN();
