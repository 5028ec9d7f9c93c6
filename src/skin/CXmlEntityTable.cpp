#include "skin/CXmlEntityTable.h"

namespace
{

// The order is part of the format: decoding tries the entries in this order.
constexpr CXmlEntityTable::Entry kStandardEntries[] = {
    {u'&', u"&amp;", 5}, {u'"', u"&quot;", 6}, {u'\'', u"&apos;", 6}, {u'<', u"&lt;", 4}, {u'>', u"&gt;", 4},
};

constinit const CXmlEntityTable kStandardTable{kStandardEntries};

// Entries whose length field lies outside 1..kMaxReference never match: a
// zero length would never advance, a larger one would read past the field.
bool Usable(const CXmlEntityTable::Entry &entry)
{
    return entry.length > 0 && entry.length <= CXmlEntityTable::kMaxReference;
}

} // namespace

const CXmlEntityTable &CXmlEntityTable::Standard()
{
    return kStandardTable;
}

QString CXmlEntityTable::Decode(QStringView text) const
{
    const char16_t *const begin = text.utf16();
    const qsizetype size = text.size();

    // Most values hold no reference at all: find the first position that can
    // start one before building anything.
    auto startsReference = [this](char16_t c) {
        for (const Entry &entry : m_entries)
            if (entry.reference[0] == c && Usable(entry))
                return true;
        return false;
    };
    qsizetype first = 0;
    while (first < size && !startsReference(begin[first]))
        ++first;
    if (first == size)
        return text.toString();

    QString out;
    out.reserve(size);
    out.append(QStringView(begin, first));
    qsizetype pos = first;
    while (pos < size) {
        const Entry *match = nullptr;
        for (const Entry &entry : m_entries) {
            if (!Usable(entry) || entry.length > size - pos)
                continue;
            if (QStringView(begin + pos, entry.length) == QStringView(entry.reference, entry.length)) {
                match = &entry;
                break;
            }
        }
        if (match) {
            out.append(QChar(match->character));
            pos += match->length;
        } else {
            out.append(QChar(begin[pos]));
            ++pos;
        }
    }
    return out;
}

QString CXmlEntityTable::Encode(QStringView text) const
{
    auto entryOf = [this](char16_t c) -> const Entry * {
        for (const Entry &entry : m_entries)
            if (entry.character == c && Usable(entry))
                return &entry;
        return nullptr;
    };
    const char16_t *const begin = text.utf16();
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && !entryOf(begin[first]))
        ++first;
    if (first == size)
        return text.toString();

    QString out;
    out.reserve(size + size / 8 + 8);
    out.append(QStringView(begin, first));
    for (qsizetype pos = first; pos < size; ++pos) {
        if (const Entry *entry = entryOf(begin[pos]))
            out.append(QStringView(entry->reference, entry->length));
        else
            out.append(QChar(begin[pos]));
    }
    return out;
}
