// The recording folder scan: scanning and sorting a card of 10,000
// recordings, filling the row texts, and the catalogue sort alone.
//
// Besides the Google Benchmark runs, two modes serve bench/scan-vs-find.sh:
//   bench_ScanBench --make-tree DIR [RECORDINGS]  writes a card tree into DIR
//   bench_ScanBench --scan-once DIR               scans and sorts DIR once and
//                                                 prints "<files> <milliseconds>"
#include "recordings/CSortStringArray.h"
#include "recordings/FolderScan.h"
#include "recordings/RecordingRows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

// The recorder's names: YYYYMMDD_HHMMSS_KC.MP4.
CRecordName CardPattern()
{
    CRecordName p;
    p.SetYearField({0, 4});
    p.SetMonthField({4, 2});
    p.SetDayField({6, 2});
    p.SetChannelField({17, 1});
    p.SetEventMarker(QStringLiteral("_EF.MP4"));
    p.SetParkMarker(QStringLiteral("_PF.MP4"));
    p.SetRearMarker(QStringLiteral("R"));
    return p;
}

const QString kExtension = QStringLiteral("MP4");

// A card with `recordings` recordings, each a front and a rear file, spread
// over one folder per day below RECORD/ (100 recordings a day), kinds mixed,
// and a settings folder with a few other files.
bool MakeTree(const QString &root, int recordings)
{
    QDir dir(root);
    if (!dir.mkpath(QStringLiteral("SETTING")))
        return false;
    for (const char *name : {"SETTING/config.cfg", "SETTING/Time.cfg", "speed_cancel.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        if (!f.open(QIODevice::WriteOnly))
            return false;
    }
    for (int i = 0; i < recordings; ++i) {
        const int day = i / 100;
        const QString folder = QStringLiteral("RECORD/2025%1%2")
                                   .arg(1 + day / 28, 2, 10, QLatin1Char('0'))
                                   .arg(1 + day % 28, 2, 10, QLatin1Char('0'));
        if (i % 100 == 0 && !dir.mkpath(folder))
            return false;
        const char kind = i % 10 == 0 ? 'E' : i % 10 == 1 ? 'P' : 'N';
        const QString stem = folder.mid(7) + QStringLiteral("_%1%2%3_%4")
                                                 .arg((i % 100) / 4, 2, 10, QLatin1Char('0'))
                                                 .arg((i * 7) % 60, 2, 10, QLatin1Char('0'))
                                                 .arg(i % 60, 2, 10, QLatin1Char('0'))
                                                 .arg(QLatin1Char(kind));
        for (const char *channel : {"F.MP4", "R.MP4"}) {
            QFile f(dir.filePath(folder + QLatin1Char('/') + stem + QLatin1String(channel)));
            if (!f.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}

// The tree all benchmarks share, made on first use.
const QString &SharedTree()
{
    static std::unique_ptr<QTemporaryDir> dir;
    static QString root;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        root = dir->path();
        if (!MakeTree(root, 10000))
            std::fprintf(stderr, "cannot make the tree in %s\n", qPrintable(root));
    }
    return root;
}

void BM_ScanAndSort(benchmark::State &state)
{
    const QString &root = SharedTree();
    CRecordName pattern = CardPattern();
    CSortStringArray catalogue;
    for (auto _ : state) {
        ScanFolder(root, kExtension, pattern, catalogue);
        catalogue.Sort();
        benchmark::DoNotOptimize(catalogue.data());
    }
    state.counters["recordings"] = static_cast<double>(catalogue.size());
}
BENCHMARK(BM_ScanAndSort)->Unit(benchmark::kMillisecond);

void BM_RowTexts(benchmark::State &state)
{
    CRecordName pattern = CardPattern();
    CSortStringArray catalogue;
    ScanFolder(SharedTree(), kExtension, pattern, catalogue);
    catalogue.Sort();
    for (auto _ : state) {
        for (const QString &path : std::as_const(catalogue))
            benchmark::DoNotOptimize(RowTexts(path, pattern));
    }
    state.SetItemsProcessed(state.iterations() * catalogue.size());
}
BENCHMARK(BM_RowTexts)->Unit(benchmark::kMillisecond);

void BM_SortOnly(benchmark::State &state)
{
    CRecordName pattern = CardPattern();
    CSortStringArray scanned;
    ScanFolder(SharedTree(), kExtension, pattern, scanned);
    for (auto _ : state) {
        CSortStringArray catalogue = scanned;
        catalogue.Sort();
        benchmark::DoNotOptimize(catalogue.data());
    }
}
BENCHMARK(BM_SortOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--make-tree") == 0) {
        const int recordings = argc >= 4 ? std::atoi(argv[3]) : 10000;
        return MakeTree(QString::fromLocal8Bit(argv[2]), recordings) ? 0 : 1;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--scan-once") == 0) {
        CRecordName pattern = CardPattern();
        CSortStringArray catalogue;
        QElapsedTimer timer;
        timer.start();
        ScanFolder(QString::fromLocal8Bit(argv[2]), kExtension, pattern, catalogue);
        catalogue.Sort();
        const qint64 ns = timer.nsecsElapsed();
        std::printf("%lld %.3f\n", static_cast<long long>(catalogue.size()), ns / 1e6);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
