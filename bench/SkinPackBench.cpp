// Loading a skin pack of about 5 MB: from a file (as the player does at
// start-up, page cache warm) and from memory, plus the cipher alone.
#include "skin/CRC4.h"
#include "skin/CSkinPackFile.h"
#include "skin/CSkinPackStore.h"
#include "skin/CSkinPackWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

using Table = CSkinPackStore::Table;

// 40 skin descriptions of about 60 KB (120 KB as UTF-16) and 4 pages of 64 KB,
// about 5.3 MB in all.
QByteArray MakePack(const QString &fileName)
{
    CSkinPackWriter writer;
    for (int s = 0; s < 40; ++s) {
        QString xml = QStringLiteral("<skin name=\"dialog%1\">\n").arg(s);
        // The limit counts UTF-16 units and is tested before each line, so the text ends at the
        // first line that reaches 60,000. Positions wrap to stay within 800 by 600: button 120
        // gets x = 840 % 800 = 40 and y = 1560 % 600 = 360.
        for (int i = 0; xml.size() < 60000; ++i)
            xml += QStringLiteral("  <button name=\"b%1\" image=\"img/button_%1.bmp\" rect=\"%2,%3,64,24\" "
                                  "tooltip=\"재생 %1\"/>\n")
                       .arg(i)
                       .arg(i * 7 % 800)
                       .arg(i * 13 % 600);
        xml += QStringLiteral("</skin>\n");
        (void)writer.Add(Table::Skin, QStringLiteral("Dialog%1.xml").arg(s),
                         CSkinPackWriter::EncodeText(xml));
    }
    // 32,767 units of UTF-16 take 65,534 bytes, two short of 64 KB.
    for (int p = 0; p < 4; ++p)
        (void)writer.Add(Table::Page, QStringLiteral("map%1.html").arg(p),
                         CSkinPackWriter::EncodeText(QString(32767, u'p')));
    // The pack is made for one file name, so both loaders open it under the same default.qor that
    // they pass here.
    return writer.ToBytes(fileName);
}

void LoadFromFile(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("default.qor"));
    const QByteArray pack = MakePack(QStringLiteral("default.qor"));
    {
        // The inner scope closes the file, which flushes its buffered bytes before the timed loop
        // opens the path.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(pack);
    }
    for (auto _ : state) {
        // A new store in each pass keeps entries of the last load from shortening this one.
        CSkinPackStore store;
        CSkinPackFile file;
        // Open returns 0 on success. SkipWithError does not leave the loop body, so the lookup
        // below still runs once after a failure.
        if (file.Open(path, store) != 0)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(store.Find(Table::Skin, QStringLiteral("dialog7.xml")));
    }
    state.SetBytesProcessed(state.iterations() * pack.size());
    state.counters["pack_bytes"] = double(pack.size());
}

void LoadFromMemory(benchmark::State &state)
{
    const QByteArray pack = MakePack(QStringLiteral("default.qor"));
    for (auto _ : state) {
        CSkinPackStore store;
        CSkinPackFile file;
        if (file.Open(pack, QStringLiteral("default.qor"), store) != 0)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(store.Find(Table::Skin, QStringLiteral("dialog7.xml")));
    }
    state.SetBytesProcessed(state.iterations() * pack.size());
}

void Rc4Only(benchmark::State &state)
{
    // 5 MiB is close to the pack's size, so this time can be set against the two loads.
    QByteArray data(5 * 1024 * 1024, 'x');
    const unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    CRC4 rc4;
    for (auto _ : state) {
        // The buffer is changed in place, so each pass works on the last one's output. RC4's work
        // depends on the length and not on the byte values, so the passes stay comparable.
        rc4.Crypt(reinterpret_cast<unsigned char *>(data.data()), data.size(), key, 16);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}

} // namespace

BENCHMARK(LoadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(Rc4Only)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
