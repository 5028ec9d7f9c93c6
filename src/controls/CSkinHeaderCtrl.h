#pragma once

#include <QColor>
#include <QHeaderView>

namespace controls
{

// Column header of CSkinListCtrl, painted flat: one background colour, the
// titles centred in the text colour, thin separators in the line colour and
// a "▲"/"▼" sort mark on the sorted column. Clicking and dragging dividers
// keep QHeaderView's handling.
class CSkinHeaderCtrl : public QHeaderView
{
    Q_OBJECT
public:
    explicit CSkinHeaderCtrl(QWidget *parent = nullptr);
    ~CSkinHeaderCtrl() override;

    void SetBackgroundColor(const QColor &colour);
    void SetTextColor(const QColor &colour);
    void SetLineColor(const QColor &colour);
    QColor BackgroundColor() const { return m_background; }
    QColor TextColor() const { return m_text; }
    QColor LineColor() const { return m_line; }

    // Shows the sort mark on `column` (ascending "▲", descending "▼").
    void SetSortMark(int column, bool ascending);
    int SortColumn() const { return m_sortColumn; }
    bool SortAscending() const { return m_ascending; }

    // True while a divider drag that changed a width is in progress.
    bool IsTracking() const { return m_tracking; }

signals:
    // The user let go of a divider after changing a column's width.
    void DividerDragFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The dark player's raised surface, its text and a separator that shows
    // on it; the lists' own rows and highlight are set by their dialogs.
    QColor m_background{0x34, 0x3A, 0x43};
    QColor m_text{0xF2, 0xF4, 0xF7};
    QColor m_line{0x5C, 0x63, 0x70};
    int m_sortColumn = 0;
    bool m_ascending = true;
    bool m_pressed = false;
    bool m_tracking = false;
};

} // namespace controls
