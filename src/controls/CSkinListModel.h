#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>

#include <vector>

namespace controls
{

// What the list keeps for each row: the texts of every column (index 0 is
// the hidden key column), one text colour per column, the marked flag and a
// value the caller attaches (e.g. an index into a catalogue).
struct RowData {
    QList<QString> texts;
    QList<QColor> colours;
    bool marked = false;
    int value = 0;
};

// Column of the list: title, width in pixels and alignment.
struct ListColumn {
    QString title;
    int width = 0;
    int format = 0; // 0 left, 1 right, 2 centre
};

// Table model behind CSkinListCtrl. Rows are stored by value in list order;
// the model is their only store, so sorting moves RowData, not copies.
// Invariant: every row holds max(column count, 1) texts and colours.
class CSkinListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit CSkinListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Adds a column at the end; existing rows get an empty text in `colour`.
    int InsertColumn(const ListColumn &column, const QColor &colour);
    const ListColumn &Column(int index) const { return m_columns[static_cast<size_t>(index)]; }
    int ColumnCount() const { return static_cast<int>(m_columns.size()); }

    // Appends a row; `texts` beyond the column count are dropped and missing
    // ones are empty. Returns the row index.
    int AddRow(const QList<QString> &texts, const QColor &colour);
    // Reserves room for `rows` rows when many are about to be added.
    void Reserve(int rows);
    bool DeleteRow(int row);
    void DeleteAllRows();
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    bool HasRow(int row) const { return row >= 0 && row < RowCount(); }
    // Only for existing rows (HasRow).
    const RowData &Row(int row) const { return m_rows[static_cast<size_t>(row)]; }
    RowData &Row(int row) { return m_rows[static_cast<size_t>(row)]; }

    // Stable sort of the rows by the texts of `column` with the user's
    // locale collation; persistent indexes (selection, current row) follow
    // their rows.
    void SortByColumn(int column, bool ascending);
    // Repaints the row's cells in every view.
    void RowChanged(int row);

private:
    std::vector<ListColumn> m_columns;
    std::vector<RowData> m_rows;
};

} // namespace controls
