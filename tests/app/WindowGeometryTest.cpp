// The main window's kept geometry: its text, and where it opens again.
#include "app/WindowGeometry.h"

#include <gtest/gtest.h>

namespace
{

TEST(WindowGeometry, TextRoundTripsAndBadTextsGiveNone)
{
    const QRect geometry(-20, 40, 1880, 1040);
    EXPECT_EQ(app::ParseWindowGeometry(app::WindowGeometryText(geometry)), geometry);
    for (const char *bad : {"", "1 2 3", "1 2 3 4 5", "a b c d", "0 0 0 10", "0 0 10 -1"})
        EXPECT_FALSE(app::ParseWindowGeometry(QString::fromLatin1(bad))) << bad;
}

TEST(WindowGeometry, PlacedInsideTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize minimum(1280, 720);
    const struct {
        const char *what;
        QRect stored;
        QRect expected;
    } cases[] = {
        {"fits: as kept", QRect(100, 50, 1500, 900), QRect(100, 50, 1500, 900)},
        {"hangs out right and below", QRect(1000, 700, 1500, 900), QRect(420, 180, 1500, 900)},
        {"above and left of the screen", QRect(-300, -50, 1300, 800), QRect(0, 0, 1300, 800)},
        {"larger than the screen", QRect(10, 10, 4000, 3000), QRect(0, 0, 1920, 1080)},
        {"smaller than the skin", QRect(10, 10, 200, 100), QRect(10, 10, 1280, 720)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(app::PlaceOnScreen(c.stored, screen, minimum), c.expected) << c.what;
    // A screen smaller than the skin: the window keeps the skin's size from
    // the screen's corner.
    EXPECT_EQ(app::PlaceOnScreen(QRect(50, 50, 1280, 720), QRect(0, 0, 1024, 600), minimum),
              QRect(0, 0, 1280, 720));
}

} // namespace
