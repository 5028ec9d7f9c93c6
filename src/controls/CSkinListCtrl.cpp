/*
 * Presents rows held by a CSkinListModel as a flat table and paints them by hand. The accessors
 * check a row or column number and then read or edit the model's RowData in place, while focus and
 * selection stay in Qt's selection model. Painting runs from paintEvent, which fills the
 * background, through QTreeView to drawRow, which combines RowData, header positions and the
 * colour settings. Header clicks lead to sorting; resizes and divider drags lead to FitLastColumn.
 * Columns have to be inserted before rows can be selected, focused or scrolled to.
 */
#include "controls/CSkinListCtrl.h"

#include "controls/CSkinHeaderCtrl.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace controls
{

namespace
{

// Rows of the list are all of the list's row height.
class RowHeightDelegate : public QStyledItemDelegate
{
public:
    // The list is both parent and data source, so the delegate lives no longer than the list it
    // points to. It only supplies sizes: drawRow paints the cells without calling it.
    explicit RowHeightDelegate(CSkinListCtrl *list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return QSize(m_list->columnWidth(index.column()), m_list->RowHeight());
    }

private:
    const CSkinListCtrl *m_list;
};

// Gives the horizontal part only; drawRow adds the vertical centring. Codes other than 1 and 2
// fall back to left.
Qt::Alignment CellAlignment(int format)
{
    switch (format) {
    case 1:
        return Qt::AlignRight;
    case 2:
        return Qt::AlignHCenter;
    default:
        return Qt::AlignLeft;
    }
}

// Grid lines in the system's light grey, as a report view draws them.
const QColor kGridColour(192, 192, 192);

} // namespace

CSkinListCtrl::CSkinListCtrl(QWidget *parent)
    : QTreeView(parent), m_header(new CSkinHeaderCtrl(this)), m_model(new CSkinListModel(this))
{
    setHeader(m_header);
    setModel(m_model);
    setItemDelegate(new RowHeightDelegate(this));
    // FitLastColumn sets the last section's width itself; Qt's stretching would override that
    // size.
    m_header->setStretchLastSection(false);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    // Without branch marks or indentation the cells start exactly at their header sections, which
    // drawRow relies on when it places text.
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    // Lets the view measure one row and reuse the height. This holds because RowHeightDelegate
    // gives the same height whatever the row.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    // Sorting is ours (stored texts, on column clicks when enabled); the
    // view's own sorting stays off, which also made the header unclickable.
    setSortingEnabled(false);
    m_header->setSectionsClickable(true);
    // The member's initial colour has not reached the viewport's palette yet; this call puts it
    // there.
    SetBackgroundColor(m_background);
    connect(m_header, &QHeaderView::sectionClicked, this, &CSkinListCtrl::OnColumnClicked);
    connect(m_header, &CSkinHeaderCtrl::DividerDragFinished, this, &CSkinListCtrl::OnDividerDragFinished);
}

CSkinListCtrl::~CSkinListCtrl() = default;

int CSkinListCtrl::InsertColumn(const QString &title, int width, int format)
{
    if (m_model->ColumnCount() == 0) {
        // The header section exists only once the model has the column, so hiding it has to come
        // after the insertion.
        m_model->InsertColumn(ListColumn{QString(), 0, 0}, m_textColour);
        // The key column never shows, not even by dragging a divider.
        m_header->setSectionHidden(0, true);
    }
    const int index = m_model->InsertColumn(ListColumn{title, width, format}, m_textColour);
    // Painting and fitting read the header's section size, not the width stored in the ListColumn,
    // so this call is what makes the width take effect.
    m_header->resizeSection(index, width);
    return index;
}

int CSkinListCtrl::GetColumnCount() const
{
    return m_model->ColumnCount();
}

int CSkinListCtrl::AddRow(const QList<QString> &texts)
{
    // The colour is handed over at insertion time. A later SetTextColor only changes the member
    // and leaves existing rows as they are.
    return m_model->AddRow(texts, m_textColour);
}

bool CSkinListCtrl::DeleteRow(int row)
{
    return m_model->DeleteRow(row);
}

void CSkinListCtrl::DeleteAllRows()
{
    m_model->DeleteAllRows();
}

int CSkinListCtrl::GetItemCount() const
{
    return m_model->RowCount();
}

QString CSkinListCtrl::GetItemText(int row, int column) const
{
    if (!m_model->HasRow(row))
        return {};
    const RowData &data = m_model->Row(row);
    // The bound is the row's own text count, not the model's column count, so a row with fewer
    // texts gives an empty string for the rest.
    return column >= 0 && column < data.texts.size() ? data.texts[column] : QString();
}

bool CSkinListCtrl::SetItemText(int row, int column, const QString &text)
{
    if (!m_model->HasRow(row))
        return false;
    RowData &data = m_model->Row(row);
    if (column < 0 || column >= data.texts.size())
        return false;
    data.texts[column] = text;
    // The text was changed directly in the model's storage, so the change has to be announced
    // separately. SetRowValue skips this step because drawRow does not use the value.
    m_model->RowChanged(row);
    return true;
}

void CSkinListCtrl::SetCellColor(int row, int column, const QColor &colour)
{
    if (!m_model->HasRow(row))
        return;
    RowData &data = m_model->Row(row);
    if (column < 0 || column >= data.colours.size())
        return;
    data.colours[column] = colour;
    m_model->RowChanged(row);
}

QColor CSkinListCtrl::GetCellColor(int row, int column) const
{
    if (!m_model->HasRow(row))
        return {};
    const RowData &data = m_model->Row(row);
    return column >= 0 && column < data.colours.size() ? data.colours[column] : QColor();
}

bool CSkinListCtrl::SetRowValue(int row, int value)
{
    if (!m_model->HasRow(row))
        return false;
    m_model->Row(row).value = value;
    return true;
}

int CSkinListCtrl::GetRowValue(int row) const
{
    return m_model->HasRow(row) ? m_model->Row(row).value : 0;
}

int CSkinListCtrl::SetMarkedRow(int row)
{
    // The old mark goes first, so marking the same row again still ends with it marked. With 5
    // rows, SetMarkedRow(99) clears the mark, sets none and returns 99.
    const int marked = GetMarkedRow();
    if (marked >= 0) {
        m_model->Row(marked).marked = false;
        m_model->RowChanged(marked);
    }
    if (m_model->HasRow(row)) {
        m_model->Row(row).marked = true;
        m_model->RowChanged(row);
    }
    viewport()->update();
    return row;
}

int CSkinListCtrl::GetMarkedRow() const
{
    // The mark is a flag in the row's data rather than a stored index, so no index needs adjusting
    // when rows are deleted. The price is a scan of the list.
    for (int row = 0; row < m_model->RowCount(); ++row) {
        if (m_model->Row(row).marked)
            return row;
    }
    return -1;
}

// Works whether or not EnableSorting is on; that option only governs header clicks. The column and
// direction are remembered so that OnColumnClicked can tell a repeated click.
void CSkinListCtrl::SortByColumn(int column, bool ascending)
{
    m_sortedColumn = column;
    m_ascending = ascending;
    m_header->SetSortMark(column, ascending);
    m_model->SortByColumn(column, ascending);
    viewport()->update();
}

void CSkinListCtrl::FitLastColumn()
{
    // Cleared before the early return, so that a fit with too few columns does not block the ones
    // queued by later resizes.
    m_fitPending = false;
    const int last = m_model->ColumnCount() - 1;
    if (last < 1)
        return;
    int others = 0;
    for (int column = 0; column < last; ++column) {
        if (!m_header->isSectionHidden(column))
            others += m_header->sectionSize(column);
    }
    // The rest of the client width, but never narrower than the title.
    const QFontMetrics metrics(m_header->font());
    const int title = metrics.horizontalAdvance(m_model->Column(last).title) + 12;
    // With a 400 pixel viewport and other visible columns of 100 and 120, the last one gets 180.
    // If its title needs 200, it gets 212 instead and the columns exceed the viewport.
    m_header->resizeSection(last, std::max(viewport()->width() - others, title));
}

void CSkinListCtrl::SetSelectedTextColor(const QColor &colour)
{
    m_selectedText = colour;
    viewport()->update();
}

void CSkinListCtrl::SetHighlightColor(const QColor &colour)
{
    m_highlight = colour;
    viewport()->update();
}

void CSkinListCtrl::SetMarkGlyph(const QString &glyph, int column)
{
    m_markGlyph = glyph;
    m_markGlyphColumn = column;
    viewport()->update();
}

void CSkinListCtrl::SetMarkedTextColor(const QColor &colour)
{
    m_markedText = colour;
    viewport()->update();
}

void CSkinListCtrl::SetBackgroundColor(const QColor &colour)
{
    m_background = colour;
    QPalette palette = viewport()->palette();
    // paintEvent and drawRow fill from m_background; the palette entry keeps whatever Qt itself
    // paints with the base colour in step.
    palette.setColor(QPalette::Base, colour);
    viewport()->setPalette(palette);
    viewport()->update();
}

void CSkinListCtrl::SetSingleSelection(bool on)
{
    setSelectionMode(on ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
}

void CSkinListCtrl::SetShowSelectionAlways(bool on)
{
    m_showSelectionAlways = on;
    viewport()->update();
}

void CSkinListCtrl::SetGridLines(bool on)
{
    m_gridLines = on;
    viewport()->update();
}

void CSkinListCtrl::SetHeaderVisible(bool on)
{
    setHeaderHidden(!on);
}

QList<int> CSkinListCtrl::GetSelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no list order. GetFirstSelectedRow depends on this sort to
    // return the topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int CSkinListCtrl::GetFirstSelectedRow() const
{
    const QList<int> rows = GetSelectedRows();
    return rows.isEmpty() ? -1 : rows.front();
}

void CSkinListCtrl::SetRowSelected(int row, bool selected)
{
    if (!m_model->HasRow(row) || m_model->ColumnCount() == 0)
        return;
    // The Rows flag widens the one index to the whole row. No Clear flag is given, so other
    // selected rows stay selected.
    selectionModel()->select(m_model->index(row, 0),
                             (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
}

void CSkinListCtrl::SetFocusRow(int row)
{
    if (!m_model->HasRow(row) || m_model->ColumnCount() == 0)
        return;
    // NoUpdate moves the focus without touching the selection.
    selectionModel()->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::NoUpdate);
}

int CSkinListCtrl::GetFocusRow() const
{
    const QModelIndex current = selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

void CSkinListCtrl::EnsureVisible(int row)
{
    if (m_model->HasRow(row) && m_model->ColumnCount() > 0)
        scrollTo(m_model->index(row, 0));
}

int CSkinListCtrl::RowHeight() const
{
    const QFontMetrics metrics = fontMetrics();
    // A font of height 16 with leading 1 gives rows of 23 pixels.
    return metrics.height() + metrics.leading() + 6;
}

bool CSkinListCtrl::IsHighlighted(int row) const
{
    // A selected row can still be drawn as a normal one: when the list has no focus and
    // SetShowSelectionAlways is off, GetSelectedRows reports it but no highlight shows.
    if (!selectionModel()->isRowSelected(row, QModelIndex()))
        return false;
    return hasFocus() || m_showSelectionAlways;
}

void CSkinListCtrl::SetEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

void CSkinListCtrl::paintEvent(QPaintEvent *event)
{
    {
        // This painter lives in its own block so that it has ended before QTreeView opens another
        // on the same viewport; Qt allows only one active painter per device. The fill also covers
        // the area below and beside the rows.
        QPainter painter(viewport());
        painter.fillRect(event->rect(), m_background);
        if (m_model->rowCount() == 0 && !m_emptyText.isEmpty()) {
            painter.setPen(m_textColour);
            painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                             m_emptyText);
        }
    }
    QTreeView::paintEvent(event);
}

// Replaces QTreeView's row drawing completely, so item delegates, palette highlight and style have
// no say in how a row looks. The layers go down in order: fill, texts, grid lines, focus frame.
void CSkinListCtrl::drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    const int row = index.row();
    if (!m_model->HasRow(row))
        return;
    const RowData &data = m_model->Row(row);
    const bool highlighted = IsHighlighted(row);
    const int top = option.rect.top();
    const int height = option.rect.height();
    // Scrolled 30 pixels to the right, the row's fill starts at x = -30 and runs for the header's
    // total length. The highlight therefore ends at the last column, not at the viewport's edge.
    const int offset = horizontalOffset();
    // Column 0 starts the row and never moves; it has no width to show.
    const QRect filled(-offset, top, m_header->length(), height);

    painter->save();
    painter->setClipRect(option.rect.united(filled));
    painter->fillRect(filled, highlighted ? m_highlight : m_background);
    const bool glyphMark = data.marked && !m_markGlyph.isEmpty();
    QFont cellFont = font();
    if (glyphMark)
        cellFont.setBold(true);
    painter->setFont(cellFont);
    // Measured with the font that draws, since bold text is wider. If a space is 4 pixels wide,
    // padding is 8, and a 100 pixel cell leaves 84 for its text.
    const QFontMetrics metrics(cellFont);
    const int padding = 2 * metrics.horizontalAdvance(QLatin1Char(' '));
    const int columns = m_model->ColumnCount();
    // Starts at 1 to pass over the key column and stops at the shorter of columns and texts.
    // Colours are indexed under the same bound, so a row needs at least as many colours as texts.
    for (int column = 1; column < columns && column < data.texts.size(); ++column) {
        if (m_header->isSectionHidden(column))
            continue;
        const QRect cell(columnViewportPosition(column), top, columnWidth(column), height);
        // The later choice wins: cell colour, then the selected colour on a highlighted row, then
        // the marked colour when no glyph is set.
        QColor text = highlighted ? m_selectedText : data.colours[column];
        if (data.marked && !glyphMark)
            text = m_markedText;
        QString content = data.texts[column];
        if (glyphMark && column == m_markGlyphColumn)
            content = content.isEmpty() ? m_markGlyph : m_markGlyph + u' ' + content;
        if (!content.isEmpty()) {
            const QRect area = cell.adjusted(padding, 0, -padding, 0);
            // A column dragged narrower than its two paddings has no room left: 10 pixels less 16
            // gives -6, and the text is skipped.
            if (area.width() > 0) {
                painter->setPen(text);
                painter->drawText(area,
                                  CellAlignment(m_model->Column(column).format) | Qt::AlignVCenter |
                                      Qt::TextSingleLine,
                                  metrics.elidedText(content, Qt::ElideRight, area.width()));
            }
        }
        if (m_gridLines) {
            painter->setPen(kGridColour);
            // QRect::right() is the last pixel inside the cell, so a cell at x = 0 with width 100
            // gets its line at 99 and the next cell's fill and text are unaffected.
            painter->drawLine(cell.right(), top, cell.right(), top + height - 1);
        }
    }
    if (m_gridLines) {
        painter->setPen(kGridColour);
        painter->drawLine(filled.left(), top + height - 1, filled.right(), top + height - 1);
    }
    if (hasFocus() && currentIndex().row() == row) {
        // A dotted frame by inversion, as the system draws focus.
        painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        // XOR with white inverts what lies beneath, so the frame shows on any row colour. It has
        // to come after the fill and the texts to invert them.
        painter->setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        // A one pixel outline reaches one pixel past the rectangle's width and height; the
        // reduction keeps it inside the row.
        painter->drawRect(filled.adjusted(0, 0, -1, -1));
    }
    // The view uses the same painter for the following rows, so the clip, font and XOR mode must
    // not carry over.
    painter->restore();
}

bool CSkinListCtrl::event(QEvent *event)
{
    // Ctrl+A belongs to the list: no shortcut of the window sees it.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::SelectAll)) {
            // Accepting the override makes Qt send the keystroke on as an ordinary key press,
            // which keyPressEvent then handles.
            event->accept();
            return true;
        }
    }
    return QTreeView::event(event);
}

void CSkinListCtrl::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        // Handled before the base class, whose own select-all would leave the focus row where it
        // was.
        SelectAllRows();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CSkinListCtrl::SelectAllRows()
{
    const int rows = m_model->RowCount();
    if (rows == 0 || m_model->ColumnCount() == 0)
        return;
    // A single-selection list keeps one selected row.
    if (selectionMode() == QAbstractItemView::SingleSelection)
        return;
    const QItemSelection all(m_model->index(0, 0), m_model->index(rows - 1, m_model->ColumnCount() - 1));
    // Selecting comes first and the focus then moves with NoUpdate, so the new selection survives
    // the move.
    selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Each row in turn took the focus; the last keeps it.
    selectionModel()->setCurrentIndex(m_model->index(rows - 1, 0), QItemSelectionModel::NoUpdate);
}

void CSkinListCtrl::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const QModelIndex index = indexAt(at);
    const int row = index.isValid() ? index.row() : -1;
    // The column comes from the header rather than from the index, so it is known even below the
    // last row: a double-click there under column 2 reports row -1, column 2.
    const int column = m_header->logicalIndexAt(at.x());
    Report(kNotifyItemActivated, this, row, column);
}

void CSkinListCtrl::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    // Once the resize has settled (scroll bars included), fit once.
    if (m_fitLastColumn && !m_fitPending) {
        // Several resizes before the event loop runs again share one queued fit; FitLastColumn
        // resets the flag.
        m_fitPending = true;
        QMetaObject::invokeMethod(this, &CSkinListCtrl::FitLastColumn, Qt::QueuedConnection);
    }
}

void CSkinListCtrl::changeEvent(QEvent *event)
{
    QTreeView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        scheduleDelayedItemsLayout(); // the row height follows the font
}

void CSkinListCtrl::OnColumnClicked(int column)
{
    if (!m_sortingEnabled)
        return;
    // A first click on column 2 sorts ascending, a second one descending, and a click on column 3
    // then starts ascending again.
    const bool ascending = column != m_sortedColumn || !m_ascending;
    SortByColumn(column, ascending);
}

void CSkinListCtrl::OnDividerDragFinished()
{
    // The last column absorbs the change: in a 400 pixel viewport, widening column 1 of two from
    // 100 to 150 takes the last from 300 to 250, title permitting.
    if (m_fitLastColumn)
        FitLastColumn();
}

} // namespace controls
