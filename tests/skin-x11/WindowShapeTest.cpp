// A shaped skin is a top-level window whose shape is the background bitmap
// without the transparent colour: only a real X server applies it.
#include "SkinTestSupport.h"

#include "skin/model/ControlKind.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

using skintest::SkinFolder;

namespace
{

constexpr QRgb kBelow = 0xFF3060A0;
constexpr QRgb kSkin = 0xFF20C040;
constexpr QRgb kCut = 0xFFFF00FF;

// A plain window under the dialog that counts the presses it gets.
class UnderWindow : public QWidget
{
public:
    int presses = 0;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), QColor::fromRgb(kBelow)); }
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// A left click at a screen position, made by the X server as a pointer
// would make it: the server picks the window under the pointer.
void ServerClick(const QPoint &screen)
{
    // Qt's own connection to the server (a second one would be a second
    // client with its own resources).
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    Display *display = x11->display();
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, -1, screen.x(), screen.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

class ShapedDialog : public skintest::TestDialog
{
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        TestDialog::mousePressEvent(event);
    }
};

TEST(WindowShape, TransparentPixelsAreNotPartOfTheWindow)
{
    SkinFolder folder;
    // A 200 x 120 background whose outer 20 pixels are the cut-out colour.
    folder.Framed(QStringLiteral("back.bmp"), QSize(200, 120), kSkin, kCut, 20);
    UnderWindow below;
    below.setWindowFlags(Qt::FramelessWindowHint);
    below.setGeometry(50, 50, 400, 300);
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));

    ShapedDialog dialog;
    dialog.Load(QStringLiteral(R"(<skin src="back.bmp" transcolor="#FF00FF"/>)"));
    ASSERT_TRUE(dialog.IsShaped());
    dialog.move(100, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTest::qWait(200); // let the server map, shape and paint it

    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(0, 100, 100, 200, 120)
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    screen.save(QStringLiteral("/tmp/skin-window-shape.png"));
    EXPECT_EQ(screen.pixel(5, 5), kBelow) << "the cut-out corner shows the window below";
    EXPECT_EQ(screen.pixel(195, 115), kBelow);
    EXPECT_EQ(screen.pixel(100, 60), kSkin);
    EXPECT_EQ(screen.pixel(20, 20), kSkin);

    // A click on a transparent pixel does not reach the dialog; one inside
    // the shape does.
    ServerClick(QPoint(105, 105));
    ASSERT_TRUE(QTest::qWaitFor([&] { return below.presses == 1; }, 3000))
        << "the window below got the click";
    EXPECT_EQ(dialog.presses, 0);
    ServerClick(QPoint(200, 160));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.presses == 1; }, 3000));
    EXPECT_EQ(below.presses, 1);
}

} // namespace
