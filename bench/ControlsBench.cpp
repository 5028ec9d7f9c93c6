// Skinned controls: filling and painting the recordings list, and the frame
// time of a slider drag.
#include "BenchSupport.h"

#include "controls/CBitmapSlider.h"
#include "controls/CSkinListCtrl.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

using controls::CBitmapSlider;
using controls::CSkinListCtrl;

namespace
{

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// 10,000 rows of the main window's four columns (hidden key, type, date,
// file name), then one paint of the visible rows into an image.
void BM_ListFillAndPaint(benchmark::State &state)
{
    const int rows = static_cast<int>(state.range(0));
    QList<QList<QString>> texts;
    texts.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        texts.append({QString(), i % 7 == 0 ? QStringLiteral("E") : QStringLiteral("N"),
                      QStringLiteral("2024/05/%1 10:%2:00")
                          .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                          .arg(i % 60, 2, 10, QLatin1Char('0')),
                      QStringLiteral("FILE2405%1-%2F.MP4")
                          .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                          .arg(i, 6, 10, QLatin1Char('0'))});
    }
    QImage target(600, 400, QImage::Format_RGB32);
    for (auto _ : state) {
        CSkinListCtrl list;
        list.resize(600, 400);
        list.SetTextColor(Qt::white);
        list.SetBackgroundColor(QColor(72, 72, 72));
        list.InsertColumn(QStringLiteral("Type"), 50);
        list.InsertColumn(QStringLiteral("Date"), 160);
        list.InsertColumn(QStringLiteral("File"), 300);
        list.show();
        for (int i = 0; i < rows; ++i) {
            const int row = list.AddRow(texts[i]);
            list.SetRowValue(row, i);
            if (texts[i][1] == QLatin1String("E"))
                list.SetCellColor(row, 1, QColor(255, 255, 0));
        }
        list.SetRowSelected(0, true);
        QPainter painter(&target);
        list.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ListFillAndPaint)->Arg(10000)->Unit(benchmark::kMillisecond);

// Sorting 10,000 rows by the file name column in the user's collation.
void BM_ListSort(benchmark::State &state)
{
    CSkinListCtrl list;
    list.resize(600, 400);
    list.InsertColumn(QStringLiteral("Type"), 50);
    list.InsertColumn(QStringLiteral("Date"), 160);
    list.InsertColumn(QStringLiteral("File"), 300);
    for (int i = 0; i < 10000; ++i)
        list.AddRow({QString(), QStringLiteral("N"), QString(),
                     QStringLiteral("FILE%1F.MP4").arg((i * 7919) % 10000, 6, 10, QLatin1Char('0'))});
    bool ascending = true;
    for (auto _ : state) {
        list.SortByColumn(3, ascending);
        ascending = !ascending;
    }
}
BENCHMARK(BM_ListSort)->Unit(benchmark::kMillisecond);

// One frame of a drag across a 1000-pixel channel: the mouse move (value,
// message to the parent) and the repaint of the slider over its parent.
void BM_SliderDragFrame(benchmark::State &state)
{
    QWidget parent;
    parent.resize(1040, 60);
    auto *slider = new CBitmapSlider(&parent);
    slider->move(20, 20);
    QImage channel(1000, 20, QImage::Format_RGB32);
    channel.fill(QColor(90, 90, 90));
    QImage active(1000, 20, QImage::Format_RGB32);
    active.fill(QColor(0, 200, 0));
    QImage thumb(16, 20, QImage::Format_RGB32);
    thumb.fill(QColor(255, 0, 255));
    thumb.setPixelColor(8, 10, Qt::red);
    const bool transparent = state.range(0) != 0;
    slider->SetChannelImages(channel, active, transparent, QColor(255, 0, 255));
    slider->SetThumbImage(thumb, true, QColor(255, 0, 255));
    slider->SetValueRange(0, 3 * 60 * 1000);
    parent.show();
    QCoreApplication::processEvents();

    PaintCounter counter;
    slider->installEventFilter(&counter);
    const QPointF start(8, 10);
    QMouseEvent press(QEvent::MouseButtonPress, start, slider->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &press);
    int x = 8;
    int step = 1;
    for (auto _ : state) {
        x += step;
        if (x >= 992 || x <= 8)
            step = -step;
        const QPointF at(x, 10);
        QMouseEvent move(QEvent::MouseMove, at, slider->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &move);
        // What the event loop does next: deliver the posted moving message
        // and the update request, which repaints the dirty region and
        // flushes it to the window.
        QCoreApplication::sendPostedEvents();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(x, 10), slider->mapToGlobal(QPointF(x, 10)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &release);
    state.counters["paints/frame"] = double(counter.paints) / double(state.iterations());
    state.SetLabel(transparent ? "transparent channel" : "opaque channel");
}
BENCHMARK(BM_SliderDragFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWidgetBenchmarks(argc, argv);
}
