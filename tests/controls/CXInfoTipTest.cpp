#include "controls/CXInfoTip.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

using controls::CXInfoTip;

namespace
{

class InfoTip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog.setGeometry(50, 50, 300, 200);
        play = Child(&dialog, QRect(10, 10, 60, 30));
        plain = Child(&dialog, QRect(80, 10, 60, 30));
        group = Child(&dialog, QRect(10, 60, 150, 80));
        nested = Child(group, QRect(10, 10, 50, 30));
        disabled = Child(&dialog, QRect(180, 10, 60, 30));
        disabled->setEnabled(false);
        tip = new CXInfoTip(&dialog);
        tip->RegisterTip(play, QStringLiteral("Play\\nnow"));
        tip->RegisterTip(nested, QStringLiteral("nested"));
        tip->RegisterTip(disabled, QStringLiteral("disabled"));
        tip->InstallRelay();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseMove(&dialog, QPoint(290, 190)); // on the dialog, off every control
    }

    static QWidget *Child(QWidget *parent, const QRect &geometry)
    {
        auto *child = new QWidget(parent);
        child->setGeometry(geometry);
        return child;
    }

    // A mouse event of the dialog at `local`, as a relay would pass it on.
    QMouseEvent Event(QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        return QMouseEvent(type, local, dialog.mapToGlobal(local), button, buttons, Qt::NoModifier);
    }

    QWidget dialog;
    QWidget *play = nullptr;
    QWidget *plain = nullptr;
    QWidget *group = nullptr;
    QWidget *nested = nullptr;
    QWidget *disabled = nullptr;
    CXInfoTip *tip = nullptr; // child of the dialog
};

TEST_F(InfoTip, ShowsAfterTheDesktopsDelayAndStaysWhileThePointerIsOnTheControl)
{
    // The style's tooltip delay (700 ms in Qt's own styles).
    EXPECT_EQ(tip->ShowDelayMs(), tip->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
    QTest::mouseMove(play, QPoint(30, 15));
    EXPECT_TRUE(tip->IsActive());
    EXPECT_EQ(tip->Text(), QStringLiteral("Play\nnow"));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 5000));
    EXPECT_GE(timer.elapsed(), tip->ShowDelayMs() - 20);
    EXPECT_EQ(tip->State(), CXInfoTip::kShown);
    // The point of the balloon is at the pointer.
    const QPoint cursor = play->mapToGlobal(QPoint(30, 15));
    const QSize size = tip->BalloonSize();
    EXPECT_EQ(tip->geometry(), QRect(cursor.x() - size.width() + 12, cursor.y() - size.height() + 10,
                                     size.width(), size.height()));
    EXPECT_EQ(tip->mask(), tip->BalloonShape());
    tip->grab().save(QStringLiteral("/tmp/ctla-infotip.png"));

    // Resting on, and moving within the control, it stays.
    QTest::qWait(2000);
    EXPECT_TRUE(tip->isVisible());
    QTest::mouseMove(play, QPoint(34, 18));
    QTest::qWait(300);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->geometry().topLeft(),
              QPoint(cursor.x() - size.width() + 12, cursor.y() - size.height() + 10));

    // Off the control it goes; back on, it comes again after the delay.
    QTest::mouseMove(&dialog, QPoint(290, 190));
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(tip->IsActive());
    QTest::mouseMove(play, QPoint(31, 16));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 5000));
}

TEST_F(InfoTip, ShowsBelowThePointerWhereTheScreenHasNoRoomAbove)
{
    const QRect screen = dialog.screen()->availableGeometry();
    dialog.move(screen.left() + 50, screen.top());
    QTest::mouseMove(play, QPoint(30, 15));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 5000));
    EXPECT_TRUE(tip->PointsUp());
    const QPoint cursor = play->mapToGlobal(QPoint(30, 15));
    const QSize size = tip->BalloonSize();
    // The point's tip at the pointer, the body below it, all on the screen.
    EXPECT_EQ(tip->geometry(),
              QRect(cursor.x() - size.width() + 12, cursor.y() - 10, size.width(), size.height()));
    EXPECT_TRUE(screen.contains(tip->geometry()));
    EXPECT_EQ(tip->mask(), tip->BalloonShape());
    EXPECT_TRUE(tip->BalloonShape().contains(QPoint(size.width() - 13, 11)));
    EXPECT_FALSE(tip->BalloonShape().contains(QPoint(size.width() - 13, 5)));
    // The text is drawn on the body, below the point.
    const QImage shot = tip->grab().toImage();
    bool text = false;
    for (int y = 25 + 10; y < size.height() - 10 && !text; ++y)
        for (int x = 12; x < size.width() - 12 && !text; ++x)
            text = shot.pixelColor(x, y) == tip->palette().color(QPalette::WindowText);
    EXPECT_TRUE(text);
}

TEST_F(InfoTip, GoesWhenThePointerLeavesTheWindowOrTheWindowHides)
{
    QTest::mouseMove(play, QPoint(30, 15));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 5000));
    // Moves outside the dialog reach no relay: the tick sees the pointer gone.
    QCursor::setPos(dialog.mapToGlobal(QPoint(400, 400)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->isVisible(); }, 2000));
    EXPECT_FALSE(tip->IsActive());

    QTest::mouseMove(play, QPoint(30, 15));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 5000));
    dialog.hide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tip->isVisible(); }, 2000));
}

TEST_F(InfoTip, ControlsWithoutTipLeaveItInactive)
{
    QTest::mouseMove(plain, QPoint(5, 5));
    EXPECT_FALSE(tip->IsActive());
    QTest::mouseMove(play, QPoint(5, 5));
    EXPECT_TRUE(tip->IsActive());
    QTest::mouseMove(disabled, QPoint(5, 5)); // disabled controls are passed over
    EXPECT_FALSE(tip->IsActive());
    QTest::qWait(900);
    EXPECT_FALSE(tip->isVisible());
}

TEST_F(InfoTip, DefaultModeFindsDirectChildrenPointModeTheDeepest)
{
    QTest::mouseMove(nested, QPoint(5, 5));
    EXPECT_FALSE(tip->IsActive()); // the group, which has no tip
    tip->SetPointMode(true);
    QTest::mouseMove(nested, QPoint(6, 6));
    EXPECT_TRUE(tip->IsActive());
    EXPECT_EQ(tip->Text(), QStringLiteral("nested"));
    // Point mode still passes over what is disabled.
    QTest::mouseMove(disabled, QPoint(5, 5));
    EXPECT_FALSE(tip->IsActive());
}

TEST_F(InfoTip, PressesHideAndDragsDeactivate)
{
    QTest::mouseMove(play, QPoint(30, 15));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 5000));
    // A move with the left button held: inactive, but the balloon stays.
    const QPoint at = play->mapTo(&dialog, QPoint(30, 15));
    tip->RelayMouse(Event(QEvent::MouseMove, at + QPoint(3, 0), Qt::NoButton, Qt::LeftButton));
    EXPECT_FALSE(tip->IsActive());
    EXPECT_TRUE(tip->isVisible());
    // Double-clicks change nothing.
    tip->RelayMouse(Event(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton));
    tip->RelayMouse(Event(QEvent::MouseButtonDblClick, at, Qt::RightButton, Qt::RightButton));
    EXPECT_TRUE(tip->isVisible());
    // A press hides it.
    QTest::mouseClick(play, Qt::LeftButton, {}, QPoint(30, 15));
    EXPECT_FALSE(tip->isVisible());
    EXPECT_FALSE(tip->IsActive());
    EXPECT_EQ(tip->State(), CXInfoTip::kIdle);
}

TEST_F(InfoTip, MoveToWhereTheTimerSawThePointerChangesNothing)
{
    QTest::mouseMove(play, QPoint(30, 15));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 5000));
    const QPoint at = play->mapTo(&dialog, QPoint(30, 15));
    tip->RelayMouse(Event(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton));
    EXPECT_TRUE(tip->isVisible());
    EXPECT_TRUE(tip->IsActive());
    tip->RelayMouse(Event(QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, Qt::NoButton));
    EXPECT_TRUE(tip->isVisible()); // still on its control
    // Onto a control of another tip: this one goes, that one waits its turn.
    QWidget *stop = Child(&dialog, QRect(80, 60, 40, 30));
    stop->show();
    tip->RegisterTip(stop, QStringLiteral("Stop"));
    tip->RelayMouse(Event(QEvent::MouseMove, QPoint(90, 70), Qt::NoButton, Qt::NoButton));
    EXPECT_FALSE(tip->isVisible());
    EXPECT_TRUE(tip->IsActive());
    EXPECT_EQ(tip->State(), CXInfoTip::kIdle);
    EXPECT_EQ(tip->Text(), QStringLiteral("Stop"));
}

TEST_F(InfoTip, BalloonShapeAndSize)
{
    tip->RegisterTip(plain, QStringLiteral("One line"));
    QTest::mouseMove(plain, QPoint(5, 5));
    const QFontMetrics metrics(tip->font());
    const QRect text = metrics.boundingRect(QRect(0, 0, 4096, 4096), Qt::AlignLeft | Qt::AlignTop,
                                            QStringLiteral("One line"));
    const int w = text.width() + 24;
    const int h = text.height() + 20;
    EXPECT_EQ(tip->BalloonSize(), QSize(w, h + 25));
    const QRegion shape = tip->BalloonShape();
    EXPECT_TRUE(shape.contains(QPoint(w / 2, h / 2)));
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));          // rounded corner
    EXPECT_FALSE(shape.contains(QPoint(w - 1, h - 1)));  // rounded corner
    EXPECT_TRUE(shape.contains(QPoint(w - 13, h + 10))); // the point, near its tip
    EXPECT_FALSE(shape.contains(QPoint(w - 30, h + 10)));
    EXPECT_FALSE(shape.contains(QPoint(5, h + 5)));
    // Two lines are taller than one.
    QTest::mouseMove(play, QPoint(5, 5));
    EXPECT_GT(tip->BalloonSize().height(), h + 25);
    // An icon goes left of the text, 5 pixels from it; the body is at least
    // as tall as the icon.
    QPixmap icon(16, 40);
    icon.fill(Qt::red);
    tip->RegisterTip(plain, QStringLiteral("One line"), QIcon(icon));
    QTest::mouseMove(plain, QPoint(6, 6));
    EXPECT_EQ(tip->BalloonSize(), QSize(w + 16 + 5, std::max(text.height(), 40) + 20 + 25));
}

TEST_F(InfoTip, PaintsBodyFramesAndText)
{
    QTest::mouseMove(play, QPoint(30, 15));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->isVisible(); }, 5000));
    const QImage image = tip->grab().toImage();
    const QPalette palette = tip->palette();
    const int w = tip->BalloonSize().width();
    const int mid = (tip->BalloonSize().height() - 25) / 2;
    EXPECT_EQ(image.pixel(0, mid), palette.color(QPalette::WindowText).rgb()); // the 1-pixel frame
    EXPECT_EQ(image.pixel(2, mid), palette.color(QPalette::Midlight).rgb());   // the 3-pixel frame
    EXPECT_EQ(image.pixel(4, mid), palette.color(QPalette::Base).rgb());       // the body
    EXPECT_EQ(image.pixel(w - 1, mid), palette.color(QPalette::WindowText).rgb());
    // Some text is drawn in the body's margins' inside.
    int dark = 0;
    for (int y = 10; y < tip->BalloonSize().height() - 35; ++y)
        for (int x = 12; x < w - 12; ++x)
            dark += image.pixel(x, y) != palette.color(QPalette::Base).rgb();
    EXPECT_GT(dark, 20);
}

TEST_F(InfoTip, EntryGoesWithItsControl)
{
    QTest::mouseMove(play, QPoint(5, 5));
    EXPECT_TRUE(tip->IsActive());
    QTest::mouseMove(&dialog, QPoint(290, 190));
    delete play;
    // A new widget in the same place has no tip, whatever its address.
    QWidget *again = Child(&dialog, QRect(10, 10, 60, 30));
    again->show();
    QTest::mouseMove(again, QPoint(6, 6));
    EXPECT_FALSE(tip->IsActive());
}

} // namespace
