#include "skin/xml/CXmlEntityTable.h"

#include <algorithm>

namespace
{

// The order is part of the format: decoding tries the entries in this order.
constexpr CXmlEntityTable::Entry kStandardEntries[] = {
    {u'&', u"&amp;", 5}, {u'"', u"&quot;", 6}, {u'\'', u"&apos;", 6}, {u'<', u"&lt;", 4}, {u'>', u"&gt;", 4},
};

constinit const CXmlEntityTable kStandardTable{kStandardEntries};

// References are a few characters and most entries differ from the text in
// the character after the lead: an inline loop beats a call to memcmp.
inline bool Matches(const CXmlEntityTable::Entry &entry, const char16_t *at)
{
    for (int i = 0; i < entry.length; ++i)
        if (entry.reference[i] != at[i])
            return false;
    return true;
}

} // namespace

const CXmlEntityTable &CXmlEntityTable::Standard()
{
    return kStandardTable;
}

bool CXmlEntityTable::MayHoldReference(QStringView text) const
{
    if (m_lead != 0)
        return text.contains(QChar(m_lead));
    for (const QChar c : text)
        for (const Entry &entry : m_entries)
            if (Usable(entry) && entry.reference[0] == c.unicode())
                return true;
    return false;
}

QString CXmlEntityTable::Decode(const QString &text) const
{
    if (!MayHoldReference(text))
        return text;
    return Decode(QStringView(text));
}

QString CXmlEntityTable::Decode(QStringView text) const
{
    if (!MayHoldReference(text))
        return text.toString();
    QString out = text.toString();
    out.truncate(DecodeInPlace(reinterpret_cast<char16_t *>(out.data()), out.size()));
    return out;
}

qsizetype CXmlEntityTable::DecodeInPlace(char16_t *text, qsizetype size) const
{
    // Invariant: out <= pos, so what is still to be read is never overwritten.
    qsizetype out = 0;
    qsizetype pos = 0;
    while (pos < size) {
        if (m_lead != 0) {
            // Characters up to the next lead stay as they are.
            const qsizetype run = std::find(text + pos, text + size, m_lead) - (text + pos);
            if (out != pos)
                std::copy(text + pos, text + pos + run, text + out);
            out += run;
            pos += run;
            if (pos == size)
                break;
        }
        const Entry *match = nullptr;
        for (const Entry &entry : m_entries) {
            if (!Usable(entry) || entry.length > size - pos)
                continue;
            if (Matches(entry, text + pos)) {
                match = &entry;
                break;
            }
        }
        if (match) {
            text[out++] = match->character;
            pos += match->length;
        } else {
            text[out++] = text[pos++];
        }
    }
    return out;
}

void CXmlEntityTable::EncodeTo(QStringView text, QString &out) const
{
    const char16_t *const begin = text.utf16();
    const qsizetype size = text.size();
    qsizetype plain = 0; // start of the run of characters not yet copied
    for (qsizetype pos = 0; pos < size; ++pos) {
        for (const Entry &entry : m_entries) {
            if (entry.character != begin[pos] || !Usable(entry))
                continue;
            out.append(QStringView(begin + plain, pos - plain));
            out.append(QStringView(entry.reference, entry.length));
            plain = pos + 1;
            break;
        }
    }
    out.append(QStringView(begin + plain, size - plain));
}

QString CXmlEntityTable::Encode(QStringView text) const
{
    QString out;
    EncodeTo(text, out);
    return out;
}
