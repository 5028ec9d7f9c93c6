/*
 * Holds the list's rows and columns in two vectors and serves them to Qt views as a flat table.
 * Changes to the row or column count run between Qt's begin and end calls, which tell attached
 * views what is about to move. InsertColumn() and AddRow() pad rows to the same length, and data()
 * relies on that when one size check covers both texts and colours. SortByColumn() reorders the
 * whole store, then points persistent indexes at the new row numbers.
 */
#include "controls/CSkinListModel.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace controls
{

namespace
{

// The user's collation. The C locale has none (it compares code points, so
// "Zebra" would precede "apple"); the root-like English collation stands in
// for it, as a desktop always sorts names linguistically.
QCollator UserCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return QCollator(locale);
}

} // namespace

CSkinListModel::CSkinListModel(QObject *parent) : QAbstractTableModel(parent) {}

int CSkinListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children; answering 0 keeps the model flat.
    return parent.isValid() ? 0 : RowCount();
}

int CSkinListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant CSkinListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !HasRow(index.row()))
        return {};
    const RowData &row = Row(index.row());
    if (index.column() >= row.texts.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return row.texts[index.column()];
    case Qt::ForegroundRole:
        return row.colours[index.column()];
    default:
        return {};
    }
}

QVariant CSkinListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Column() does not check its index, so the range is tested before it is used.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount())
        return {};
    if (role == Qt::DisplayRole)
        return Column(section).title;
    if (role == Qt::TextAlignmentRole) {
        switch (Column(section).format) {
        case 1:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        case 2:
            return int(Qt::AlignCenter);
        default:
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
    return {};
}

int CSkinListModel::InsertColumn(const ListColumn &column, const QColor &colour)
{
    const int index = ColumnCount();
    beginInsertColumns(QModelIndex(), index, index);
    m_columns.push_back(column);
    // Rows added before any column hold one text already (the key text).
    const int wanted = std::max(ColumnCount(), 1);
    for (RowData &row : m_rows) {
        while (row.texts.size() < wanted) {
            row.texts.append(QString());
            row.colours.append(colour);
        }
    }
    endInsertColumns();
    return index;
}

int CSkinListModel::AddRow(const QList<QString> &texts, const QColor &colour)
{
    const int columns = std::max(ColumnCount(), 1);
    RowData data;
    // With 3 columns, 5 texts are cut to 3, and 2 texts gain one empty string.
    data.texts = texts.mid(0, columns);
    while (data.texts.size() < columns)
        data.texts.append(QString());
    data.colours = QList<QColor>(columns, colour);
    const int index = RowCount();
    beginInsertRows(QModelIndex(), index, index);
    m_rows.push_back(std::move(data));
    endInsertRows();
    return index;
}

void CSkinListModel::Reserve(int rows)
{
    // A negative count cast to size_t would become a huge request, so it is raised to 0 first.
    m_rows.reserve(static_cast<size_t>(std::max(rows, 0)));
}

bool CSkinListModel::DeleteRow(int row)
{
    if (!HasRow(row))
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    return true;
}

void CSkinListModel::DeleteAllRows()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void CSkinListModel::SortByColumn(int column, bool ascending)
{
    if (m_rows.size() < 2)
        return;
    const QCollator collator = UserCollator();
    std::vector<int> order(m_rows.size());
    // Row numbers are sorted first, not rows: order[i] is the old row that ends up at position i.
    std::iota(order.begin(), order.end(), 0);
    auto text = [&](int row) -> const QString & {
        static const QString empty;
        const RowData &data = m_rows[static_cast<size_t>(row)];
        // An out-of-range column reads as empty for every row, so the rows compare equal and the
        // stable sort keeps their order.
        return column >= 0 && column < data.texts.size() ? data.texts[column] : empty;
    };
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int result = collator.compare(text(a), text(b));
        // Descending flips the test rather than the finished order, so rows with equal texts keep
        // their relative order both ways.
        return ascending ? result < 0 : result > 0;
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(order.size());
    std::vector<RowData> sorted;
    sorted.reserve(m_rows.size());
    // For texts c, a, b ascending, order is 1, 2, 0 and newRowOf becomes 2, 0, 1: the inverse,
    // which tells where an old row went.
    for (size_t i = 0; i < order.size(); ++i) {
        newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(m_rows[static_cast<size_t>(order[i])]));
    }
    m_rows = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &index : before)
        after.append(this->index(newRowOf[static_cast<size_t>(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void CSkinListModel::RowChanged(int row)
{
    // Without columns there is no last cell to name, so no signal goes out.
    if (HasRow(row) && ColumnCount() > 0)
        emit dataChanged(index(row, 0), index(row, ColumnCount() - 1));
}

} // namespace controls
