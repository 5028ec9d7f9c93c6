/*
 * Tests a tab sheet that lays its pages over a tab control and shows one of them at a time. The
 * fixture inserts a red and a blue page, and ExpectShowing checks that visibility, page position,
 * selected tab and painted colour agree. Tests change the page by a click on the tab bar or by
 * SelectPage, while a resize or a new show returns to the first page.
 */
#include "controls/CSheetCtrlEx.h"

#include <QPainter>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using controls::CSheetCtrlEx;

namespace
{

// A page that paints itself in one colour, so it can be told apart on screen.
class Page : public QWidget
{
public:
    explicit Page(QColor colour) : m_colour(colour) {}

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

class SheetCtrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog.resize(300, 220);
        sheet = new CSheetCtrlEx(&dialog);
        first = new Page(Qt::red);
        second = new Page(Qt::blue);
        ASSERT_TRUE(sheet->InsertPage(QStringLiteral("general"), QStringLiteral("General"), first));
        ASSERT_TRUE(sheet->InsertPage(QStringLiteral("video"), QStringLiteral("Video"), second));
        sheet->setGeometry(10, 10, 250, 180);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // `page` has to be one of the two fixture pages, because the page expected to be hidden is
    // taken to be the other one.
    void ExpectShowing(QWidget *page, int tab)
    {
        EXPECT_TRUE(page->isVisible());
        EXPECT_EQ((page == first ? second : first)->isVisible(), false);
        // The page starts at (3, 23) and is 10 narrower and 29 lower than the sheet: 250 - 10 =
        // 240 and 180 - 29 = 151.
        EXPECT_EQ(page->geometry(), QRect(3, 23, 240, 151));
        EXPECT_EQ(sheet->TabControl()->currentIndex(), tab);
        const QColor colour = page == first ? Qt::red : Qt::blue;
        // The point lies inside the page area, so its colour proves that the page is drawn above
        // the tab control and not merely flagged visible.
        EXPECT_EQ(sheet->grab().toImage().pixelColor(120, 100), colour);
    }

    void ClickTab(int index)
    {
        QTabBar *bar = sheet->TabControl()->tabBar();
        // tabRect is in the tab bar's coordinates, so the click has to go to the bar and not to
        // the sheet.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    }

    QWidget dialog;
    CSheetCtrlEx *sheet = nullptr;
    QWidget *first = nullptr;
    QWidget *second = nullptr;
};

TEST_F(SheetCtrl, ShowsTheFirstPageOverThePanel)
{
    // Offset 2 at the left and top, and 6 less in each direction: 250 - 6 = 244, 180 - 6 = 174.
    EXPECT_EQ(sheet->InnerRect(), QRect(2, 2, 244, 174));
    EXPECT_EQ(sheet->TabControl()->geometry(), sheet->InnerRect());
    EXPECT_EQ(sheet->PageCount(), 2);
    EXPECT_EQ(sheet->PageName(1), QStringLiteral("video"));
    EXPECT_EQ(sheet->TabControl()->tabText(1), QStringLiteral("Video"));
    EXPECT_EQ(first->parentWidget(), sheet);
    ExpectShowing(first, 0);
    sheet->grab().save(QStringLiteral("/tmp/ctla-sheet-first.png"));
}

TEST_F(SheetCtrl, ClickingATabShowsItsPage)
{
    ClickTab(1);
    ExpectShowing(second, 1);
    sheet->grab().save(QStringLiteral("/tmp/ctla-sheet-second.png"));
    ClickTab(0);
    ExpectShowing(first, 0);
}

TEST_F(SheetCtrl, ResizeOrShowReturnsToTheFirstPage)
{
    ClickTab(1);
    sheet->resize(260, 190);
    EXPECT_EQ(first->geometry(), QRect(3, 23, 250, 161));
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(sheet->TabControl()->currentIndex(), 0);

    ClickTab(1);
    // Hiding and showing changes no size, so this checks the show path apart from the resize path.
    sheet->hide();
    sheet->show();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(sheet->CurrentPage(), 0);
}

TEST_F(SheetCtrl, SelectPageByIndex)
{
    sheet->SelectPage(1);
    ExpectShowing(second, 1);
    sheet->SelectPage(7); // no such page: none shows
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
}

TEST_F(SheetCtrl, RejectsANullPageAndOwnsItsPages)
{
    EXPECT_FALSE(sheet->InsertPage(QStringLiteral("none"), QStringLiteral("None"), nullptr));
    EXPECT_EQ(sheet->PageCount(), 2);
    // A refused page must not leave a tab behind, or tab and page indexes would drift apart.
    EXPECT_EQ(sheet->TabControl()->count(), 2);
    // QPointer turns null when its object is destroyed, so it can be asked after the delete.
    QPointer<QWidget> watched(second);
    delete sheet;
    EXPECT_TRUE(watched.isNull());
}

} // namespace
