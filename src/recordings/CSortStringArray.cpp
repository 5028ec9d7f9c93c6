#include "recordings/CSortStringArray.h"

#include <algorithm>
#include <numeric>
#include <vector>

QStringView CatalogueFileName(const QString &path)
{
    return QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void CSortStringArray::Sort()
{
    // Sort positions by their keys, then move the entries once: the keys are
    // cut out a single time and no string is copied while sorting.
    std::vector<QStringView> keys;
    keys.reserve(size());
    for (const QString &path : std::as_const(*this))
        keys.push_back(CatalogueFileName(path));
    std::vector<qsizetype> order(size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
        return keys[a].compare(keys[b], Qt::CaseInsensitive) < 0;
    });
    QStringList sorted;
    sorted.reserve(size());
    for (qsizetype index : order)
        sorted.append(std::move((*this)[index]));
    QStringList::operator=(std::move(sorted));
}
