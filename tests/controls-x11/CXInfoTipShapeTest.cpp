// The balloon is a shaped top-level window: only a real X server applies the
// shape, so these run under Xvfb.
#include "controls/CXInfoTip.h"

#include <QCursor>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>


using controls::CXInfoTip;

namespace
{

constexpr QRgb kDialog = 0xFF3060A0;

class Dialog : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgb(kDialog)); }
};

TEST(InfoTipShape, OnlyTheBalloonCoversTheScreen)
{
    Dialog dialog;
    dialog.setWindowFlags(Qt::FramelessWindowHint);
    dialog.setGeometry(100, 100, 400, 300);
    auto *control = new QWidget(&dialog);
    control->setGeometry(250, 200, 80, 40);
    auto *tip = new CXInfoTip(&dialog);
    tip->RegisterTip(control, QStringLiteral("Snapshot\\nof both cameras"));
    tip->InstallRelay();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseMove(control, QPoint(60, 30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 5000));
    QTest::qWait(150); // let the server map and paint it

    const QRect frame = tip->geometry();
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                              .toImage();
    screen.save(QStringLiteral("/tmp/ctla-infotip-x11.png"));
    const QRegion shape = tip->BalloonShape();
    const QRgb base = tip->palette().color(QPalette::Base).rgb();
    int inside = 0;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (!shape.contains(QPoint(x, y)))
                EXPECT_EQ(screen.pixel(x, y), kDialog) << x << "," << y; // the dialog shows through
            else
                inside += screen.pixel(x, y) == base;
        }
    }
    EXPECT_GT(inside, screen.width() * screen.height() / 3);
    // The corners of the body and the area beside the point show the dialog.
    EXPECT_EQ(screen.pixel(0, 0), kDialog);
    EXPECT_EQ(screen.pixel(2, frame.height() - 3), kDialog);
}

} // namespace
