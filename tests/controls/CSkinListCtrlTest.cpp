/*
 * Tests a list control with a hidden first column, per-cell colours, a marked row, locale-aware
 * sorting and a custom header. The SkinList fixture sets distinct colours and three visible
 * columns; tests then Fill it and Show it where painting, layout or focus matters. Painting is
 * checked by counting pixels of an exact colour in a grabbed image, behaviour by reading the list
 * back or through the events in the Recorder. Fill numbers the rows, so a row can be recognised
 * after sorting.
 */
#include "controls/CSkinListCtrl.h"
#include "controls/CSkinHeaderCtrl.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

// GoogleTest finds this through the namespace of its argument, so it has to stay in the global
// namespace with QString and not move into the unnamed one below.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

using controls::ControlEvent;
using controls::CSkinHeaderCtrl;
using controls::CSkinListCtrl;

namespace
{

// The five colours have to differ, since the pixel counts tell from the colour alone which rule
// painted a cell.
const QColor kBackground(72, 72, 72);
const QColor kHighlight(182, 203, 234);
const QColor kSelectedText(0, 0, 0);
const QColor kMarkedText(255, 255, 0);
const QColor kText(255, 255, 255);

class Recorder : public controls::ControlEventSink
{
public:
    void OnControlEvent(const ControlEvent &event) override { events.push_back(event); }
    std::vector<ControlEvent> events;
};

// Counts pixels of exactly `colour` in `area` of `image`.
int Count(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    // QRect's bottom() and right() are the last pixels inside the rectangle, so both loops include
    // them. Only exact matches count: the blended edges of antialiased text are left out, which is
    // why the tests ask for a minimum and not for a set number.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

// The recordings list as the main window sets it up: type, date and name
// in columns 1 to 3.
class SkinList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list.resize(400, 300);
        list.SetEventSink(&sink);
        list.SetControlNumber(0xE401);
        list.SetTextColor(kText);
        list.SetBackgroundColor(kBackground);
        list.SetHighlightColor(kHighlight);
        list.SetSelectedTextColor(kSelectedText);
        list.SetMarkedTextColor(kMarkedText);
        list.SetShowSelectionAlways(true);
        // The first insertion also creates the hidden column 0, so visible columns are numbered
        // from 1.
        EXPECT_EQ(list.InsertColumn(QStringLiteral("Type"), 50), 1);
        // The 2 asks for centred text, which CellColoursAndAlignment relies on.
        EXPECT_EQ(list.InsertColumn(QStringLiteral("Date"), 150, 2), 2);
        EXPECT_EQ(list.InsertColumn(QStringLiteral("File"), 120), 3);
    }

    // Each entry gives the texts from column 1 on; the hidden column 0 gets an empty one. Row
    // values count up from 0 in the order given, so the value still names the original row once a
    // sort has moved it.
    void Fill(const std::vector<std::vector<QString>> &rows)
    {
        int value = 0;
        for (const auto &texts : rows) {
            QList<QString> all{QString()};
            for (const QString &text : texts)
                all.append(text);
            const int row = list.AddRow(all);
            list.SetRowValue(row, value++);
        }
    }

    QList<QString> Column(int column)
    {
        QList<QString> texts;
        for (int row = 0; row < list.GetItemCount(); ++row)
            texts.append(list.GetItemText(row, column));
        return texts;
    }

    void ClickHeader(int column)
    {
        // The click goes to the middle of the section, because near an edge it would grab the
        // divider. The position is relative to the header's viewport, so the viewport gets the
        // event.
        CSkinHeaderCtrl *header = list.Header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

    void Show()
    {
        list.show();
        // Some tests depend on keyboard focus, which a widget has only in the active window.
        QApplication::setActiveWindow(&list);
        // Lets the events posted by show() run, so the layout is settled before a test asks for
        // cell rectangles.
        QCoreApplication::processEvents();
    }

    // Grabs only the viewport, so that visualRect coordinates can be used on the image directly.
    QImage Screen() { return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Declared before the list and so destroyed after it, since the list is given a pointer to it.
    Recorder sink;
    CSkinListCtrl list;
};

TEST_F(SkinList, ColumnZeroIsHiddenAndRowsKeepTheirData)
{
    EXPECT_EQ(list.GetColumnCount(), 4);
    EXPECT_TRUE(list.Header()->isSectionHidden(0));
    EXPECT_EQ(list.columnWidth(1), 50);
    Fill({{"N", "2024/05/01 10:00:00", "a.mp4"}});
    EXPECT_EQ(list.GetItemText(0, 3), QStringLiteral("a.mp4"));
    EXPECT_EQ(list.GetItemText(0, 0), QString());
    // Reading past the last column or row gives an empty string.
    EXPECT_EQ(list.GetItemText(0, 4), QString());
    EXPECT_EQ(list.GetItemText(5, 1), QString());

    // Each cell starts in the list's text colour of the moment.
    list.SetTextColor(QColor(1, 2, 3));
    // The texts start at column 0: "key" lands in the hidden column, "E" in column 1, and the
    // columns without a text stay empty.
    const int row = list.AddRow({QStringLiteral("key"), QStringLiteral("E")});
    EXPECT_EQ(row, 1);
    EXPECT_EQ(list.GetItemText(1, 0), QStringLiteral("key"));
    EXPECT_EQ(list.GetItemText(1, 2), QString());
    for (int column = 0; column < 4; ++column) {
        // The earlier row keeps the colour it was added with; a new list colour applies only to
        // rows added later.
        EXPECT_EQ(list.GetCellColor(0, column), kText);
        EXPECT_EQ(list.GetCellColor(1, column), QColor(1, 2, 3));
    }
    list.SetCellColor(1, 1, QColor(255, 255, 0));
    EXPECT_EQ(list.GetCellColor(1, 1), QColor(255, 255, 0));
    list.SetCellColor(9, 1, Qt::red); // no such row: nothing happens
    list.SetCellColor(1, 9, Qt::red);

    EXPECT_TRUE(list.SetRowValue(1, 42));
    EXPECT_EQ(list.GetRowValue(1), 42);
    // The item count is one past the last row. Writing there is refused and reading gives 0, which
    // looks the same as a stored 0.
    EXPECT_FALSE(list.SetRowValue(list.GetItemCount(), 7));
    EXPECT_EQ(list.GetRowValue(list.GetItemCount()), 0);
    EXPECT_EQ(list.GetRowValue(-1), 0);

    EXPECT_FALSE(list.DeleteRow(2));
    EXPECT_TRUE(list.DeleteRow(0));
    EXPECT_EQ(list.GetItemCount(), 1);
    // The remaining row moves up from 1 to 0 and brings its value along.
    EXPECT_EQ(list.GetRowValue(0), 42);
    list.DeleteAllRows();
    EXPECT_EQ(list.GetItemCount(), 0);
}

TEST(SkinListWithoutColumns, RowKeepsOnlyItsFirstText)
{
    CSkinListCtrl list;
    EXPECT_EQ(list.GetColumnCount(), 0);
    // With no columns there is room for column 0 only, so the second text is dropped. The column
    // added below comes up empty and does not bring it back.
    EXPECT_EQ(list.AddRow({QStringLiteral("first"), QStringLiteral("second")}), 0);
    EXPECT_EQ(list.GetItemCount(), 1);
    EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("first"));
    EXPECT_EQ(list.GetItemText(0, 1), QString());
    // A column added later gives the row an empty cell.
    list.InsertColumn(QStringLiteral("A"), 40);
    EXPECT_EQ(list.GetItemText(0, 0), QStringLiteral("first"));
    EXPECT_EQ(list.GetItemText(0, 1), QString());
    list.SetCellColor(0, 1, Qt::green);
    EXPECT_EQ(list.GetCellColor(0, 1), QColor(Qt::green));
}

TEST_F(SkinList, MarkedRow)
{
    Fill({{"N", "1", "a"}, {"E", "2", "b"}, {"P", "3", "c"}});
    EXPECT_EQ(list.GetMarkedRow(), -1);
    EXPECT_EQ(list.SetMarkedRow(1), 1);
    EXPECT_EQ(list.GetMarkedRow(), 1);
    // Only one row is marked at a time; marking row 2 takes the mark from row 1.
    EXPECT_EQ(list.SetMarkedRow(2), 2);
    EXPECT_EQ(list.GetMarkedRow(), 2);
    EXPECT_EQ(list.SetMarkedRow(-1), -1);
    EXPECT_EQ(list.GetMarkedRow(), -1);
    list.SetMarkedRow(0);
    // The return value just repeats the argument, even for a row that does not exist. The mark set
    // on row 0 is gone afterwards, so GetMarkedRow is the one to ask.
    EXPECT_EQ(list.SetMarkedRow(7), 7);
    EXPECT_EQ(list.GetMarkedRow(), -1);
}

TEST_F(SkinList, HeaderClicksSortWhenEnabledAndAgainReverse)
{
    Show();
    Fill({{"N", "2024/05/03", "zebra.mp4"},
          {"E", "2024/05/01", "Äpfel.mp4"},
          {"P", "2024/05/02", "apple.mp4"},
          {"N", "2024/05/04", "Bär.mp4"}});
    list.SetMarkedRow(1);         // Äpfel
    list.SetRowSelected(3, true); // Bär

    ClickHeader(2);
    EXPECT_EQ(Column(2), (QList<QString>{"2024/05/03", "2024/05/01", "2024/05/02", "2024/05/04"}))
        << "sorting is off by default";
    EXPECT_EQ(list.SortedColumn(), -1);

    // The first click on a column sorts ascending and the next one reverses. The click made while
    // sorting was off does not count as the first.
    list.EnableSorting(true);
    ClickHeader(2);
    EXPECT_EQ(Column(2), (QList<QString>{"2024/05/01", "2024/05/02", "2024/05/03", "2024/05/04"}));
    EXPECT_TRUE(list.SortedAscending());
    ClickHeader(2);
    EXPECT_EQ(Column(2), (QList<QString>{"2024/05/04", "2024/05/03", "2024/05/02", "2024/05/01"}));
    EXPECT_FALSE(list.SortedAscending());
    // The header has its own record of the sort for drawing the mark, and it has to agree with the
    // list's.
    EXPECT_EQ(list.Header()->SortColumn(), 2);
    EXPECT_FALSE(list.Header()->SortAscending());

    // Names in the user's collation, not by code points ("Z" < "a" < "Ä").
    ClickHeader(3);
    EXPECT_EQ(Column(3), (QList<QString>{"Äpfel.mp4", "apple.mp4", "Bär.mp4", "zebra.mp4"}));
    EXPECT_TRUE(list.SortedAscending());
    EXPECT_EQ(list.SortedColumn(), 3);
    // Mark, selection and values travel with their rows.
    EXPECT_EQ(list.GetMarkedRow(), 0);
    // Äpfel was filled in second and so carries the value 1; Bär was fourth and carries 3.
    EXPECT_EQ(list.GetRowValue(0), 1);
    EXPECT_EQ(list.GetSelectedRows(), QList<int>{2});
    EXPECT_EQ(list.GetRowValue(2), 3);
}

TEST_F(SkinList, SortFollowsTheUserLocale)
{
    Fill({{"", "", "Zürich"}, {"", "", "Ärger"}, {"", "", "Aal"}, {"", "", "Berg"}});
    // The default locale belongs to the whole process, so it is saved here and put back at the
    // end, or later tests would sort by it. Only EXPECT checks stand in between, since a failed
    // ASSERT would return before the restore.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    list.SortByColumn(3, true);
    EXPECT_EQ(Column(3), (QList<QString>{"Aal", "Berg", "Zürich", "Ärger"})) << "Swedish puts Ä after Z";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Sorting the same list by the same column again gives a new order, so the locale is looked up
    // on each sort and not kept from the first one.
    list.SortByColumn(3, true);
    EXPECT_EQ(Column(3), (QList<QString>{"Aal", "Ärger", "Berg", "Zürich"}));
    list.SortByColumn(3, false);
    EXPECT_EQ(Column(3), (QList<QString>{"Zürich", "Berg", "Ärger", "Aal"}));
    QLocale::setDefault(previous);
}

TEST_F(SkinList, MarkedRowKeepsItsColourWhileSelected)
{
    QFont font = list.font();
    font.setPixelSize(18);
    list.setFont(font);
    // Full block characters give large areas in the exact text colour, where thin letters would be
    // mostly blended edges.
    const QString block = QStringLiteral("\u2588\u2588\u2588");
    Fill({{block, block, block}, {block, block, block}, {block, block, block}});
    list.SetMarkedRow(1);
    list.SetRowSelected(1, true);
    list.SetRowSelected(2, true);
    Show();
    const QImage screen = Screen();
    screen.save(QStringLiteral("/tmp/ctlb-list-marked.png"));

    // Spans columns 1 to 3, because the hidden column 0 has no area on screen.
    auto rowArea = [&](int row) {
        return list.visualRect(list.Model()->index(row, 1))
            .united(list.visualRect(list.Model()->index(row, 3)));
    };
    // Row 0 is plain, row 1 both marked and selected, row 2 only selected.
    const QRect plain = rowArea(0), marked = rowArea(1), selected = rowArea(2);
    EXPECT_GT(Count(screen, plain, kText), 50);
    EXPECT_GT(Count(screen, plain, kBackground), 50);

    EXPECT_GT(Count(screen, marked, kMarkedText), 50);
    EXPECT_GT(Count(screen, marked, kHighlight), 50);
    // On a row that is both, the selection supplies the background and the mark supplies the text
    // colour.
    EXPECT_EQ(Count(screen, marked, kSelectedText), 0);
    EXPECT_EQ(Count(screen, marked, kText), 0);

    EXPECT_GT(Count(screen, selected, kSelectedText), 50);
    EXPECT_GT(Count(screen, selected, kHighlight), 50);
    EXPECT_EQ(Count(screen, selected, kMarkedText), 0);

    // Without show-selection-always and without focus, selection is not shown.
    list.SetShowSelectionAlways(false);
    list.clearFocus();
    const QImage unfocused = Screen();
    // Both conditions are needed to hide the selection. The rows are still selected; they are only
    // drawn as if they were not, and the mark stays.
    EXPECT_EQ(Count(unfocused, selected, kHighlight), 0);
    EXPECT_GT(Count(unfocused, selected, kText), 50);
    EXPECT_GT(Count(unfocused, marked, kMarkedText), 50);
}

// With a glyph, the marked row reads in every state: its cells keep their
// colours (the kind letter's too), or the selected text colour while
// selected, and it shows the glyph and bold texts.
TEST_F(SkinList, GlyphMarkedRowKeepsItsCellColours)
{
    // This is the same yellow as kMarkedText, so column 1 cannot tell the two apart; the check
    // that the marked colour is unused looks at column 3.
    const QColor kind(255, 255, 0);
    QFont font = list.font();
    font.setPixelSize(18);
    list.setFont(font);
    const QString name = QStringLiteral("Wide file name");
    // The rows have equal texts, so any difference in ink between them comes from the mark alone.
    Fill({{"E", "a", name}, {"E", "a", name}, {"E", "a", name}});
    list.setColumnWidth(1, 90);
    for (int row = 0; row < 3; ++row)
        list.SetCellColor(row, 1, kind);
    list.SetMarkGlyph(QStringLiteral("\u25B6"), 1);
    list.SetMarkedRow(1);
    list.SetRowSelected(2, true);
    Show();
    auto cell = [&](int row, int column) { return list.visualRect(list.Model()->index(row, column)); };
    const QImage screen = Screen();
    // Marked, not selected: the kind colour and the text colour, on the list's background.
    EXPECT_GT(Count(screen, cell(1, 1), kind), 20);
    EXPECT_GT(Count(screen, cell(1, 3), kText), 20);
    EXPECT_EQ(Count(screen, cell(1, 3), kMarkedText), 0);
    // The glyph and bold texts: the marked row has more ink than a plain one.
    EXPECT_GT(Count(screen, cell(1, 1), kind), Count(screen, cell(0, 1), kind));
    EXPECT_GT(Count(screen, cell(1, 3), kText), Count(screen, cell(0, 3), kText));
    EXPECT_EQ(list.GetItemText(1, 1), QStringLiteral("E")); // the glyph is drawn, not stored

    // Marked and selected: the selected text colour on the highlight.
    list.SetRowSelected(2, false);
    list.SetRowSelected(1, true);
    const QImage both = Screen();
    EXPECT_GT(Count(both, cell(1, 3), kSelectedText), 20);
    EXPECT_GT(Count(both, cell(1, 3), kHighlight), 50);

    // Row 1 is still selected here, so without a glyph the marked colour again wins over the
    // selected text colour.
    list.SetMarkGlyph(QString(), -1); // back to the marked colour
    EXPECT_GT(Count(Screen(), cell(1, 3), kMarkedText), 20);
}

TEST_F(SkinList, CellColoursAndAlignment)
{
    QFont font = list.font();
    font.setPixelSize(18);
    list.setFont(font);
    const QString block = QStringLiteral("\u2588");
    Fill({{block, block, block}});
    list.SetCellColor(0, 1, QColor(0, 255, 0));
    Show();
    const QImage screen = Screen();
    const QRect type = list.visualRect(list.Model()->index(0, 1));
    const QRect date = list.visualRect(list.Model()->index(0, 2));
    EXPECT_GT(Count(screen, type, QColor(0, 255, 0)), 20);
    // The cell's own colour replaces the list's text colour completely.
    EXPECT_EQ(Count(screen, type, kText), 0);
    // Column 2 is centred: the block sits in the middle third.
    const int third = date.width() / 3;
    // The column is 150 wide, so a third is about 50 pixels. Left-aligned text would put ink into
    // this first third.
    EXPECT_EQ(Count(screen, QRect(date.left(), date.top(), third, date.height()), kText), 0);
    EXPECT_GT(Count(screen, QRect(date.left() + third, date.top(), third, date.height()), kText), 20);
}

TEST_F(SkinList, DoubleClickReportsRowAndColumn)
{
    Fill({{"N", "1", "a"}, {"E", "2", "b"}, {"P", "3", "c"}});
    Show();
    const QRect cell = list.visualRect(list.Model()->index(1, 2));
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    // A double-click includes ordinary presses and releases as well, and these are not to be
    // reported.
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].number, 0xE401);
    EXPECT_EQ(sink.events[0].code, controls::kNotifyItemActivated);
    EXPECT_EQ(sink.events[0].source, &list);
    // `first` carries the row and `second` the column.
    EXPECT_EQ(sink.events[0].first, 1);
    EXPECT_EQ(sink.events[0].second, 2);

    // Below the last row: no row.
    sink.events.clear();
    // x = 20 falls into column 1, which is 50 wide and starts at 0. The column is therefore
    // reported even where there is no row.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, list.viewport()->height() - 5));
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].first, -1);
    EXPECT_EQ(sink.events[0].second, 1);
}

TEST_F(SkinList, CtrlASelectsEveryRowAndNoShortcutSeesIt)
{
    Fill({{"N", "1", "a"}, {"E", "2", "b"}, {"P", "3", "c"}, {"N", "4", "d"}});
    int triggered = 0;
    QAction selectAll(&list);
    selectAll.setShortcut(QKeySequence::SelectAll);
    // The shortcut covers the whole window, as a menu entry's would. Qt first offers the key to
    // the focused widget as a shortcut override, and unless the list accepts it there, the action
    // takes the key.
    selectAll.setShortcutContext(Qt::WindowShortcut);
    QObject::connect(&selectAll, &QAction::triggered, [&] { ++triggered; });
    list.addAction(&selectAll);
    Show();
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelectedRows(), (QList<int>{0, 1, 2, 3}));
    // The focus moves to the last row along with the selection.
    EXPECT_EQ(list.GetFocusRow(), 3);
    EXPECT_EQ(triggered, 0);

    // A single-selection list keeps its one row.
    list.clearSelection();
    list.SetSingleSelection(true);
    list.SetRowSelected(1, true);
    // In this mode the key must neither widen the selection nor move it to another row.
    QTest::keyClick(&list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list.GetSelectedRows(), QList<int>{1});
}

TEST_F(SkinList, RowHeightIsFontHeightPlusLeadingPlusSix)
{
    Fill({{"N", "1", "a"}, {"E", "2", "b"}});
    Show();
    // The second size shows that the height is worked out again when the font changes.
    for (int pixels : {12, 20}) {
        QFont font = list.font();
        font.setPixelSize(pixels);
        list.setFont(font);
        QCoreApplication::processEvents();
        const QFontMetrics metrics(font);
        // For example, a font of height 15 with no leading gives rows 21 pixels high.
        const int expected = metrics.height() + metrics.leading() + 6;
        EXPECT_EQ(list.RowHeight(), expected);
        EXPECT_EQ(list.visualRect(list.Model()->index(0, 1)).height(), expected) << pixels;
        // The first row starts at 0 and rows have no gap between them, so row 1 starts exactly one
        // row height down.
        EXPECT_EQ(list.visualRect(list.Model()->index(1, 1)).top(), expected) << pixels;
    }
}

TEST_F(SkinList, FitLastColumnFillsTheRestAndFollowsResizes)
{
    list.SetFitLastColumn(true);
    Show();
    QCoreApplication::processEvents();
    // The viewport can be narrower than the list by its frame, so the width is measured and not
    // taken to be 400.
    const int width = list.viewport()->width();
    // The 120 given at insertion is overridden; the last column gets what columns 1 and 2 leave.
    EXPECT_EQ(list.columnWidth(3), width - 50 - 150);

    // The wait below also asks for a width of 600, because the column condition already holds at
    // the old size and would end the wait at once.
    list.resize(600, 300);
    // A shown window's new size may arrive through the window system.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return list.columnWidth(3) == list.viewport()->width() - 200 && list.width() == 600; }));
    EXPECT_EQ(list.columnWidth(1), 50);
    EXPECT_EQ(list.columnWidth(2), 150);
    EXPECT_EQ(list.columnWidth(3), list.viewport()->width() - 200);

    // Dragging the divider after column 1 refits the last column on release.
    CSkinHeaderCtrl *header = list.Header();
    QWidget *port = header->viewport();
    // This is the last pixel of section 1, close enough to the edge for the header to take the
    // press as the start of a resize.
    const int divider = header->sectionViewportPosition(1) + header->sectionSize(1) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(divider, y));
    // Built by hand so that it carries the held left button; the header ends a drag when a move
    // arrives with no button down.
    QMouseEvent move(QEvent::MouseMove, QPointF(divider + 30, y), port->mapToGlobal(QPointF(divider + 30, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(divider + 30, y));
    // Column 1 grows by the 30 pixels dragged, to 80, so columns 1 and 2 now take 80 + 150 = 230
    // from the last one.
    EXPECT_EQ(list.columnWidth(1), 80);
    EXPECT_EQ(list.columnWidth(3), list.viewport()->width() - 230);
}

// A list no dialog has coloured (a skin being looked at) already fits the
// dark skin: the player's grey rows under a raised header.
TEST(SkinListLook, AFreshListIsDarkFromHeaderToEmptyArea)
{
    CSkinListCtrl list;
    list.resize(300, 200);
    list.InsertColumn(QStringLiteral("File"), 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QImage shot = list.grab().toImage();
    const QImage header = list.Header()->grab().toImage();
    // The list has no rows, so a point 10 pixels above the bottom shows the colour of the empty
    // area.
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() - 10), kBackground);
    // Close to the corner, well away from the centred title.
    EXPECT_EQ(header.pixelColor(2, 2), QColor(0x34, 0x3A, 0x43));
    EXPECT_EQ(list.TextColor(), kText);
}

TEST_F(SkinList, HeaderPaintsFlatWithSortMarkAndSeparators)
{
    list.resize(400, 200);
    list.Header()->SetTextColor(QColor(255, 255, 255));
    Fill({{"N", "2024/05/01 10:00:00", "FILE240501-100000F.MP4"},
          {"E", "2024/05/01 10:01:00", "EVNT240501-100100F.MP4"}});
    list.SetCellColor(1, 1, QColor(255, 255, 0));
    list.SetGridLines(true);
    Show();
    CSkinHeaderCtrl *header = list.Header();
    // Grabs the header's viewport, so that section positions can be used as image coordinates.
    auto shot = [&] { return header->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    QImage image = shot();
    const QColor background = header->BackgroundColor(), line = header->LineColor(), text(255, 255, 255);
    EXPECT_EQ(background, QColor(0x34, 0x3A, 0x43)) << "the dark design's raised surface";
    const int h = image.height();
    // Separator of column 2 at its right edge less 3, from 8 to h - 6.
    const int x = header->sectionViewportPosition(2) + header->sectionSize(2) - 3;
    // Column 2 starts at 50 and is 150 wide, so x is 50 + 150 - 3 = 197. The four checks pin both
    // ends of the line: rows 8 and h - 6 belong to it, rows 7 and h - 5 no longer do.
    EXPECT_EQ(image.pixelColor(x, 8), line);
    EXPECT_EQ(image.pixelColor(x, h - 6), line);
    EXPECT_EQ(image.pixelColor(x, 7), background);
    EXPECT_EQ(image.pixelColor(x, h - 5), background);
    // The separator is a single pixel wide.
    EXPECT_EQ(image.pixelColor(x + 1, h / 2), background);
    // Titles are centred: the right end of a column stays empty until it is
    // the sorted one.
    const QRect right(header->sectionViewportPosition(2) + header->sectionSize(2) - 20, 0, 16, h);
    // The area runs from x = 180 to 195 and stops short of the separator at 197. All that is
    // neither background nor line colour counts as ink, so blended edges of the sort mark count
    // too.
    auto inked = [&](const QImage &shot) {
        return right.width() * right.height() - Count(shot, right, background) - Count(shot, right, line);
    };
    EXPECT_EQ(inked(image), 0);
    // Sorting by a direct call has to bring up the header's mark as well, with no click and
    // without EnableSorting.
    list.SortByColumn(2, true);
    image = shot();
    list.grab().save(QStringLiteral("/tmp/ctlb-list-sorted.png"));
    EXPECT_GT(inked(image), 10);
    EXPECT_GT(Count(image, right, text), 0);

    // The descending mark differs from the ascending one.
    QImage ascending = image.copy(right);
    list.SortByColumn(2, false);
    // Both crops have the same size and format, so a difference can only come from the pixels.
    EXPECT_NE(shot().copy(right), ascending);
}

} // namespace
