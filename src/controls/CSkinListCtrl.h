#pragma once

#include "controls/CSkinListModel.h"
#include "controls/ControlEventSink.h"

#include <QColor>
#include <QList>
#include <QTreeView>

namespace controls
{

class CSkinHeaderCtrl;

// Report-view list drawn in the skin's colours. Column 0 is hidden and
// carries each row's key text, so the skin's columns are 1 to n. Every row
// keeps a RowData (texts, per-cell colours, marked flag, caller value); one
// row can be marked (e.g. the recording that plays) and keeps its marked
// text colour even while selected. A double-click reports the row and column
// as kNotifyItemActivated (first = row or -1, second = column).
class CSkinListCtrl : public QTreeView, public ControlReporter
{
    Q_OBJECT
public:
    explicit CSkinListCtrl(QWidget *parent = nullptr);
    ~CSkinListCtrl() override;

    // Appends a column (format 0 left, 1 right, 2 centre). The first call
    // inserts the hidden column 0 before it. Returns the column's index.
    int InsertColumn(const QString &title, int width, int format = 0);
    int GetColumnCount() const;

    // `texts` holds one text per column, the hidden column's first. Returns
    // the row index.
    int AddRow(const QList<QString> &texts);
    bool DeleteRow(int row);
    void DeleteAllRows();
    int GetItemCount() const;
    // Stored text of a cell; empty for a missing row or column.
    QString GetItemText(int row, int column) const;

    // Replaces a cell's text; false when there is no such cell.
    bool SetItemText(int row, int column, const QString &text);
    void SetCellColor(int row, int column, const QColor &colour);
    QColor GetCellColor(int row, int column) const;
    // False, changing nothing, when the row does not exist.
    bool SetRowValue(int row, int value);
    // 0 for a missing row.
    int GetRowValue(int row) const;
    // Clears the current mark, marks `row` when it exists (-1 marks none),
    // repaints and returns `row`.
    int SetMarkedRow(int row);
    // First marked row, or -1.
    int GetMarkedRow() const;

    // Sorts by the stored texts of `column` in the user's collation and
    // shows the sort mark there.
    void SortByColumn(int column, bool ascending);
    // Gives the last column the rest of the client width.
    void FitLastColumn();

    // Skin options "autosize" and "sort".
    void SetFitLastColumn(bool on) { m_fitLastColumn = on; }
    bool IsFitLastColumn() const { return m_fitLastColumn; }
    void EnableSorting(bool on) { m_sortingEnabled = on; }
    bool IsSortingEnabled() const { return m_sortingEnabled; }
    // Column and direction of the last sort; -1 before the first.
    int SortedColumn() const { return m_sortedColumn; }
    bool SortedAscending() const { return m_ascending; }

    // Colours. The text colour is what new rows take for every cell.
    void SetTextColor(const QColor &colour) { m_textColour = colour; }
    QColor TextColor() const { return m_textColour; }
    void SetSelectedTextColor(const QColor &colour);
    void SetHighlightColor(const QColor &colour);
    void SetMarkedTextColor(const QColor &colour);
    void SetBackgroundColor(const QColor &colour);
    QColor SelectedTextColor() const { return m_selectedText; }
    QColor HighlightColor() const { return m_highlight; }
    QColor MarkedTextColor() const { return m_markedText; }
    QColor BackgroundColor() const { return m_background; }
    // Words shown in the middle of a list without rows (none by default).
    void SetEmptyText(const QString &text);
    QString EmptyText() const { return m_emptyText; }
    // How the marked row shows. By default its texts take the marked text
    // colour. With a glyph, the marked row keeps the colours of its cells
    // (and the selected text colour while highlighted), so it reads wherever
    // its cells do; its texts are drawn bold and `glyph` goes before the text
    // of `column`. An empty glyph restores the default.
    void SetMarkGlyph(const QString &glyph, int column);
    QString MarkGlyph() const { return m_markGlyph; }

    // Look and behaviour options of the report view.
    void SetSingleSelection(bool on);
    void SetShowSelectionAlways(bool on);
    void SetGridLines(bool on);
    void SetHeaderVisible(bool on);

    // Selection in list order, and the focused row (-1 when none).
    QList<int> GetSelectedRows() const;
    int GetFirstSelectedRow() const;
    void SetRowSelected(int row, bool selected);
    void SetFocusRow(int row);
    int GetFocusRow() const;
    void EnsureVisible(int row);

    // Font height + external leading + 6.
    int RowHeight() const;

    CSkinHeaderCtrl *Header() const { return m_header; }
    CSkinListModel *Model() const { return m_model; }

protected:
    void drawRow(QPainter *painter, const QStyleOptionViewItem &option,
                 const QModelIndex &index) const override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void OnColumnClicked(int column);
    void OnDividerDragFinished();
    void SelectAllRows();
    bool IsHighlighted(int row) const;

    CSkinHeaderCtrl *m_header;
    CSkinListModel *m_model;
    QColor m_selectedText{255, 255, 255};
    QColor m_highlight{0, 0, 255};
    QColor m_markedText{0, 0, 255};
    QString m_markGlyph;
    int m_markGlyphColumn = -1;
    // Until a dialog sets its own, a list looks like the player's: grey rows
    // with white text, which fits the dark skin where black did not.
    QColor m_background{72, 72, 72};
    QString m_emptyText;
    QColor m_textColour{255, 255, 255};
    bool m_fitLastColumn = false;
    bool m_sortingEnabled = false;
    int m_sortedColumn = -1;
    bool m_ascending = true;
    bool m_showSelectionAlways = false;
    bool m_gridLines = false;
    bool m_fitPending = false;
};

} // namespace controls
