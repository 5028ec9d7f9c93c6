#include "recordings/CSortStringArray.h"

#include <algorithm>
#include <numeric>
#include <vector>

QStringView CatalogueFileName(const QString &path)
{
    return QStringView(path).mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

namespace
{

// The simple case folding of every character, so that comparing two folded
// keys unit by unit orders them as a comparison without regard to case does.
QString FoldedKey(QStringView name)
{
    QString key(name.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(key.data());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (c < 0x80) {
            out[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, name[i + 1].unicode()));
            out[i] = QChar::highSurrogate(folded);
            out[++i] = QChar::lowSurrogate(folded);
        } else {
            out[i] = static_cast<char16_t>(QChar::toCaseFolded(char32_t(c)));
        }
    }
    return key;
}

} // namespace

void CSortStringArray::Sort()
{
    // Fold each key once and sort positions by them, then move the entries
    // once; no string is copied while sorting.
    std::vector<QString> keys;
    keys.reserve(size());
    for (const QString &path : std::as_const(*this))
        keys.push_back(FoldedKey(CatalogueFileName(path)));
    std::vector<qsizetype> order(size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](qsizetype a, qsizetype b) { return keys[a] < keys[b]; });
    QStringList sorted;
    sorted.reserve(size());
    for (qsizetype index : order)
        sorted.append(std::move((*this)[index]));
    QStringList::operator=(std::move(sorted));
}
