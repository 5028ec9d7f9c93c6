/*
 * Paints the whole header in paintEvent from the stored colours and sort mark, and detects when
 * the user has dragged a divider. Pressing the left button sets m_pressed, a section resize while
 * it is set turns on m_tracking, and the release clears both and emits DividerDragFinished if a
 * width changed. Mouse events still pass to QHeaderView, which does the resizing and the clicks.
 */
#include "controls/CSkinHeaderCtrl.h"

#include <QMouseEvent>
#include <QPainter>

namespace controls
{

namespace
{

// Space between a column's edges and its title, and between the title area
// and the ends of a separator.
constexpr int kTitleInset = 3;
constexpr int kSeparatorInset = 5;

} // namespace

CSkinHeaderCtrl::CSkinHeaderCtrl(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setFont(QFont(QStringLiteral("Arial"), 9));
    setSectionsClickable(true);
    setSectionsMovable(false);
    setHighlightSections(false);
    setMinimumSectionSize(0);
    connect(this, &QHeaderView::sectionResized, this, [this] {
        // sectionResized also fires for widths set by code; only a resize that arrives while the
        // left button is down counts as a drag.
        if (m_pressed)
            m_tracking = true;
    });
}

CSkinHeaderCtrl::~CSkinHeaderCtrl() = default;

void CSkinHeaderCtrl::SetBackgroundColor(const QColor &colour)
{
    m_background = colour;
    viewport()->update();
}

void CSkinHeaderCtrl::SetTextColor(const QColor &colour)
{
    m_text = colour;
    viewport()->update();
}

void CSkinHeaderCtrl::SetLineColor(const QColor &colour)
{
    m_line = colour;
    viewport()->update();
}

void CSkinHeaderCtrl::SetSortMark(int column, bool ascending)
{
    m_sortColumn = column;
    m_ascending = ascending;
    viewport()->update();
}

void CSkinHeaderCtrl::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_tracking = false;
    QHeaderView::mousePressEvent(event);
}

void CSkinHeaderCtrl::mouseReleaseEvent(QMouseEvent *event)
{
    QHeaderView::mouseReleaseEvent(event);
    const bool finished = m_tracking;
    m_pressed = false;
    m_tracking = false;
    // Both flags are already cleared here, so a slot that resizes sections, as CSkinListCtrl does
    // to fit its last column, does not count as a new drag.
    if (finished)
        emit DividerDragFinished();
}

void CSkinHeaderCtrl::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    painter.fillRect(client, m_background);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    const int columns = count();
    for (int column = 0; column < columns; ++column) {
        if (isSectionHidden(column))
            continue;
        const int left = sectionViewportPosition(column);
        const int width = sectionSize(column);
        if (left + width < client.left() || left > client.right())
            continue;
        // The title area: the column less 3 pixels at the left, top and
        // right (right and bottom edges exclusive, as the column's).
        const QRect area(left + kTitleInset, kTitleInset, width - 2 * kTitleInset,
                         client.height() - kTitleInset);
        const QString title = model() ? model()->headerData(column, Qt::Horizontal).toString() : QString();
        painter.setPen(m_text);
        if (area.width() > 0) {
            painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
                             metrics.elidedText(title, Qt::ElideRight, area.width()));
            // m_sortColumn starts at 0, the column CSkinListCtrl hides, so its header shows no
            // mark until SetSortMark names a visible column.
            if (column == m_sortColumn)
                painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                                 m_ascending ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"));
        }
        // A column at 100 with a width of 80 has its title in x 103 to 176 and its separator at
        // 177; in a header 24 high the line runs from y 8 to 18.
        const int x = left + width - kTitleInset;
        painter.setPen(QPen(m_line, 0));
        painter.drawLine(x, kTitleInset + kSeparatorInset, x, client.height() - kSeparatorInset - 1);
    }
}

} // namespace controls
