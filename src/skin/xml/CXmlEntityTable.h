#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <span>

// An ordered table of character references ("&amp;" for '&' ...). Decoding
// tries the entries in table order at every position; encoding replaces each
// character that has an entry. Numeric references are not supported: they
// stay as they are.
class CXmlEntityTable
{
public:
    static constexpr int kMaxReference = 10; // characters of a reference text, ';' included

    struct Entry {
        char16_t character;
        char16_t reference[kMaxReference + 1]; // NUL-terminated, e.g. u"&amp;"
        int length;                            // characters of `reference`
    };

    // The table does not copy the entries: they must outlive it (in practice
    // they are a constant array).
    constexpr explicit CXmlEntityTable(std::span<const Entry> entries)
        : m_entries(entries), m_lead(CommonLead(entries))
    {
    }

    // The one table of the system: &amp; &quot; &apos; &lt; &gt;, in this
    // order. Constant-initialised, so it is usable from any static initialiser.
    static const CXmlEntityTable &Standard();

    // Text with every reference of the table replaced by its character.
    // Unknown and numeric references are copied unchanged.
    QString Decode(QStringView text) const;
    // The same; returns `text` itself (shared, not copied) when it holds no reference.
    QString Decode(const QString &text) const;
    // Decode within `text` itself (the text only shrinks); returns the new size.
    qsizetype DecodeInPlace(char16_t *text, qsizetype size) const;
    // False when no reference of the table can start anywhere in `text`.
    bool MayHoldReference(QStringView text) const;
    // Text with every character of the table replaced by its reference; a plain
    // copy when the text holds none of them.
    QString Encode(QStringView text) const;
    // Appends the encoded text to `out`.
    void EncodeTo(QStringView text, QString &out) const;

    std::span<const Entry> Entries() const { return m_entries; }
    // The character that every reference of the table starts with ('&'), or 0
    // when they start differently.
    char16_t Lead() const { return m_lead; }

private:
    // Entries whose length lies outside 1..kMaxReference never match: a zero
    // length would never advance, a larger one would read past the field.
    static constexpr bool Usable(const Entry &entry)
    {
        return entry.length > 0 && entry.length <= kMaxReference;
    }
    // The first character that every usable reference starts with, or 0 when
    // they start differently.
    static constexpr char16_t CommonLead(std::span<const Entry> entries)
    {
        char16_t lead = 0;
        for (const Entry &entry : entries) {
            if (!Usable(entry))
                continue;
            if (lead != 0 && entry.reference[0] != lead)
                return 0;
            lead = entry.reference[0];
        }
        return lead;
    }

    std::span<const Entry> m_entries;
    char16_t m_lead;
};
