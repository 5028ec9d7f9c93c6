// The skin loader: a main-window-sized skin of about 60 controls with their
// bitmaps, loaded into a new dialog and painted once, side by side with the
// same controls built by hand from the same bitmaps (the loader's own cost is
// the difference), and a reload into a dialog that has the skin already.
#include "BenchSupport.h"

#include "app/kinds/DomainControlKinds.h"
#include "controls/BitmapFile.h"
#include "controls/CBitmapSlider.h"
#include "controls/CEditEx.h"
#include "controls/CImgButton.h"
#include "controls/CSkinListCtrl.h"
#include "skin/CSkinPackStore.h"
#include "skin/dialogs/CSkinDialog.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

// These counts drive the pictures, the skin text and the hand-built peer alike. 40 + 6 + 8 + 4 is
// 58 controls, and the list, speed and graph elements make 61. The buttons fill two rows of 20; a
// button 40 would land on button 20, at x 8, y 680.
constexpr int kButtons = 40;
constexpr int kSliders = 6;
constexpr int kLabels = 8;
constexpr int kEdits = 4;

// Pictures and the skin text, made once.
struct SkinFixture {
    // The skin text names its pictures without a path, so the pack store's folder is set to this
    // one before a load. The folder is deleted with the fixture.
    QTemporaryDir dir;
    QString xml;

    SkinFixture()
    {
        QImage back(1280, 720, QImage::Format_RGB32);
        back.fill(QColor(0x1C, 0x1F, 0x24));
        QPainter(&back).fillRect(QRect(0, 0, 1280, 36), QColor(0x26, 0x2A, 0x31));
        back.save(dir.filePath(QStringLiteral("back.png")));
        const char *states[] = {"normal", "hover", "click", "disable"};
        for (int i = 0; i < kButtons; ++i)
            for (int s = 0; s < 4; ++s) {
                // Only the disc is painted over, so the corners keep the pure magenta that the
                // skin text gives as transcolor. Antialiasing is off by default, which leaves no
                // edge pixel blended with magenta.
                QImage icon(36, 36, QImage::Format_RGB32);
                icon.fill(QColor(0xFF, 0x00, 0xFF));
                QPainter painter(&icon);
                // Red follows the state (52 to 112) and blue the button (67 to 106), so no two of
                // the 160 pictures are alike.
                painter.setBrush(QColor(0x34 + s * 20, 0x3A, 0x43 + i));
                painter.drawEllipse(2, 2, 32, 32);
                painter.end();
                icon.save(dir.filePath(QStringLiteral("b%1_%2.png").arg(i).arg(QLatin1String(states[s]))));
            }
        QImage channel(300, 8, QImage::Format_RGB32);
        channel.fill(QColor(0x34, 0x3A, 0x43));
        channel.save(dir.filePath(QStringLiteral("channel.png")));
        QImage thumb(16, 16, QImage::Format_RGB32);
        thumb.fill(QColor(0x3D, 0x9B, 0xFF));
        thumb.save(dir.filePath(QStringLiteral("thumb.png")));

        xml = QStringLiteral(
            R"(<viewer src="back.png" transcolor="#FF00FF"><font height="-13" facename="DejaVu Sans"/>)"
            R"(<area name="drag" width="1280" height="36"/><text name="title">dashplay</text>)");
        // Button 23 stands in column 3 of the second row: x = 8 + 3 x 44 = 140, y = 680. The step
        // of 44 leaves 8 pixels between icons 36 wide.
        for (int i = 0; i < kButtons; ++i) {
            xml += QStringLiteral(
                       R"(<control name="b%1" x="%2" y="%3" visible="true"><tooltip>Button %1</tooltip>)")
                       .arg(i)
                       .arg(8 + (i % 20) * 44)
                       .arg(i < 20 ? 640 : 680);
            // arg() replaces every copy of the lowest-numbered marker, so the state name fills
            // both %1 places and the button number goes to %2: button 7 with hover gives
            // b7_hover.png.
            for (const char *s : states)
                xml += QStringLiteral(R"(<state type="%1" src="b%2_%1.png"/>)").arg(QLatin1String(s)).arg(i);
            xml += QStringLiteral("</control>");
        }
        for (int i = 0; i < kSliders; ++i)
            xml +=
                QStringLiteral(R"(<control name="s%1" type="slider" x="900" y="%2" width="300" height="16" )"
                               R"(transcolor="#FF00FF" visible="true"><channel src="channel.png"/>)"
                               R"(<thumb src="thumb.png"/></control>)")
                    .arg(i)
                    .arg(480 + i * 24);
        // The number goes into both the name and the text: label 3 is l3 and shows 00:03:00.
        for (int i = 0; i < kLabels; ++i)
            xml +=
                QStringLiteral(R"(<control name="l%1" type="static" x="900" y="%2" width="120" height="18" )"
                               R"(visible="true">00:0%1:00</control>)")
                    .arg(i)
                    .arg(40 + i * 20);
        for (int i = 0; i < kEdits; ++i)
            xml += QStringLiteral(
                       R"(<control name="e%1" type="editbox" x="1040" y="%2" width="200" height="20" )"
                       R"(visible="true">text</control>)")
                       .arg(i)
                       .arg(40 + i * 24);
        xml += QStringLiteral(
            R"(<control name="list" type="listctrl" x="880" y="240" width="400" height="220" )"
            R"(header="true" visible="true"><column width="40">Kind</column>)"
            R"(<column width="160">Date</column><column width="200">File</column></control>)"
            R"(<control name="speed" type="speed" x="8" y="480" width="200" height="60" visible="true"/>)"
            R"(<control name="graph" type="graph" x="216" y="480" width="600" height="150" visible="true"/>)"
            "</viewer>");
    }
};

SkinFixture &Fixture()
{
    // Built on the first call and kept until exit, so the benchmark library can enter a benchmark
    // function several times without the pictures being drawn again. Callers fetch it ahead of
    // their loops, which keeps this work out of the timing.
    static SkinFixture fixture;
    return fixture;
}

// One frame of the window as the screen would get it.
void PaintOnce(QWidget &window, QImage &target)
{
    // Events queued by the load and by show() are handled first, so the picture includes their
    // effect. render() then draws at once, without waiting for the screen.
    QApplication::processEvents();
    window.render(&target);
}

// Load into a new dialog, show, first frame.
void BM_SkinLoadToFirstFrame(benchmark::State &state)
{
    SkinFixture &fixture = Fixture();
    CSkinPackStore::Instance().SetFolder(fixture.dir.path());
    QImage target(1280, 720, QImage::Format_ARGB32_Premultiplied);
    int controls = 0;
    for (auto _ : state) {
        // A new dialog in each pass leaves no controls to reuse. Its destruction at the end of the
        // pass is timed too, as in the hand-built peer.
        skin::CSkinDialog dialog;
        dialog.LoadSkinText(fixture.xml);
        dialog.show();
        PaintOnce(dialog, target);
        controls = static_cast<int>(dialog.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size());
    }
    state.counters["controls"] = controls;
    state.SetLabel("skin loader");
}
BENCHMARK(BM_SkinLoadToFirstFrame)->Unit(benchmark::kMillisecond);

// The peer: the same widgets and pictures, made by hand without a skin.
void BM_HandBuiltToFirstFrame(benchmark::State &state)
{
    SkinFixture &fixture = Fixture();
    const QDir dir(fixture.dir.path());
    QImage target(1280, 720, QImage::Format_ARGB32_Premultiplied);
    const char *states[] = {"normal", "hover", "click", "disable"};
    for (auto _ : state) {
        skin::CBitmapDialog dialog;
        dialog.SetBackground(dir.filePath(QStringLiteral("back.png")));
        // The same magenta is written in three forms below: 0xFF00FF here, 0xFFFF00FF with an
        // alpha byte for the buttons, and a QColor for the sliders.
        dialog.SetTransparentColor(0xFF00FF);
        dialog.resize(1280, 720);
        for (int i = 0; i < kButtons; ++i) {
            // The dialog is the parent of each widget made here and deletes it at the end of the
            // pass.
            auto *button = new controls::CImgButton(QStringLiteral("b%1").arg(i),
                                                    controls::CImgButton::Style::Push, &dialog);
            // The skin text names a state by its type, but here the position in states picks the
            // slot: index 2 puts b5_click.png into slot 2 of button 5. Reordering the array would
            // swap pictures.
            for (int s = 0; s < 4; ++s)
                button->SetStateImage(
                    s, dir.filePath(QStringLiteral("b%1_%2.png").arg(i).arg(QLatin1String(states[s]))),
                    0xFFFF00FF);
            button->move(8 + (i % 20) * 44, i < 20 ? 640 : 680);
        }
        for (int i = 0; i < kSliders; ++i) {
            auto *slider = new controls::CBitmapSlider(&dialog);
            slider->SetChannelImages(controls::LoadBitmapFile(dir.filePath(QStringLiteral("channel.png"))),
                                     QImage(), true, QColor(0xFF, 0, 0xFF));
            slider->SetThumbImage(controls::LoadBitmapFile(dir.filePath(QStringLiteral("thumb.png"))), true,
                                  QColor(0xFF, 0, 0xFF));
            slider->setGeometry(900, 480 + i * 24, 300, 16);
        }
        for (int i = 0; i < kLabels; ++i)
            (new QLabel(QStringLiteral("00:0%1:00").arg(i), &dialog))->setGeometry(900, 40 + i * 20, 120, 18);
        for (int i = 0; i < kEdits; ++i) {
            auto *edit = new controls::CEditEx(&dialog);
            edit->SetWindowText(QStringLiteral("text"));
            edit->setGeometry(1040, 40 + i * 24, 200, 20);
        }
        auto *list = new controls::CSkinListCtrl(&dialog);
        list->InsertColumn(QStringLiteral("Kind"), 40);
        list->InsertColumn(QStringLiteral("Date"), 160);
        list->InsertColumn(QStringLiteral("File"), 200);
        list->setGeometry(880, 240, 400, 220);
        // Showing the dialog also shows the children it has by now. A widget added after this call
        // would stay hidden until shown itself.
        dialog.show();
        PaintOnce(dialog, target);
    }
    state.SetLabel("by hand");
}
BENCHMARK(BM_HandBuiltToFirstFrame)->Unit(benchmark::kMillisecond);

// The same skin again into the dialog that holds it (controls reused).
void BM_SkinReload(benchmark::State &state)
{
    SkinFixture &fixture = Fixture();
    CSkinPackStore::Instance().SetFolder(fixture.dir.path());
    QImage target(1280, 720, QImage::Format_ARGB32_Premultiplied);
    skin::CSkinDialog dialog;
    // The first load and show stay outside the loop, so each timed pass meets a dialog that
    // already holds this skin's controls.
    dialog.LoadSkinText(fixture.xml);
    dialog.show();
    for (auto _ : state) {
        dialog.LoadSkinText(fixture.xml, true);
        PaintOnce(dialog, target);
    }
}
BENCHMARK(BM_SkinReload)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    app::RegisterDomainKinds();
    return bench::RunWidgetBenchmarks(argc, argv);
}
