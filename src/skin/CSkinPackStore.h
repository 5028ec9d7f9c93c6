#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

// The process-wide store of deciphered skin pack entries: one table of skin
// descriptions and one of web pages, each keyed by the lower-cased entry name.
// Every buffer holds the entry's bytes followed by at least one whole zero
// code unit, so each text is NUL-terminated. The store owns the buffers; the
// pointers handed out stay valid until an entry of the same name is replaced
// or the store is cleared.
class CSkinPackStore
{
public:
    enum class Table {
        Skin, // skin descriptions (XML)
        Page, // web pages (HTML)
    };

    // The store that LoadSkinPack fills and GetSkinDocument/GetPageDocument read.
    // Lives until the process ends.
    static CSkinPackStore &Instance();

    // Puts a deciphered entry under the lower-cased name, replacing an entry of
    // an equal name. A zero code unit is appended when `units` lacks one.
    void Put(Table table, const QString &name, std::vector<char16_t> units);

    // The NUL-terminated text of the named entry, after a leading U+FEFF when
    // there is one; nullptr when the table has no such entry. The name is
    // matched without regard to case. QStringView(pointer) views the text.
    const char16_t *Find(Table table, const QString &name) const;

    // The stored (lower-cased) names of a table, in ascending order.
    QStringList Names(Table table) const;

    bool IsEmpty() const { return m_skins.empty() && m_pages.empty(); }
    void Clear();

    // The folder that holds the pack read last (absolute, without a trailing
    // separator): relative bitmap and link paths of its skins are taken from
    // there. Empty until a pack is read or a folder is set.
    const QString &Folder() const { return m_folder; }
    void SetFolder(const QString &folder) { m_folder = folder; }

private:
    using Map = std::map<QString, std::vector<char16_t>>;
    Map &MapOf(Table table) { return table == Table::Skin ? m_skins : m_pages; }
    const Map &MapOf(Table table) const { return table == Table::Skin ? m_skins : m_pages; }

    Map m_skins;
    Map m_pages;
    QString m_folder;
};

// Reads the pack at `path` into CSkinPackStore::Instance() and makes the pack's
// folder the store's folder. True when the whole pack was read
// (CSkinPackFile::Open returned 0); entries read before a failure stay in the
// store either way.
bool LoadSkinPack(const QString &path);

// The text of the named skin-table (page-table) entry of the process-wide
// store, without a leading byte-order mark, or nullptr when there is none. The
// store keeps ownership of the text.
const char16_t *GetSkinDocument(const QString &name);
const char16_t *GetPageDocument(const QString &name);
