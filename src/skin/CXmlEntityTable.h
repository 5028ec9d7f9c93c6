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
    constexpr explicit CXmlEntityTable(std::span<const Entry> entries) : m_entries(entries) {}

    // The one table of the system: &amp; &quot; &apos; &lt; &gt;, in this
    // order. Constant-initialised, so it is usable from any static initialiser.
    static const CXmlEntityTable &Standard();

    // Text with every reference of the table replaced by its character.
    // Unknown and numeric references are copied unchanged.
    QString Decode(QStringView text) const;
    // Text with every character of the table replaced by its reference; a plain
    // copy when the text holds none of them.
    QString Encode(QStringView text) const;

    std::span<const Entry> Entries() const { return m_entries; }

private:
    std::span<const Entry> m_entries;
};
