/*
 * Keeps skin and page texts in two maps under lower-cased names, so lookups ignore case. Find
 * returns a pointer into the stored text, valid until that entry is replaced or the store cleared.
 */
#include "skin/CSkinPackStore.h"

#include "skin/CSkinPackFile.h"

#include <QFileInfo>

CSkinPackStore &CSkinPackStore::Instance()
{
    static CSkinPackStore store;
    return store;
}

void CSkinPackStore::Put(Table table, const QString &name, std::vector<char16_t> units)
{
    // Readers get a bare pointer, so the text must end in a zero; Find also relies on a first unit
    // being there.
    if (units.empty() || units.back() != 0)
        units.push_back(0);
    MapOf(table).insert_or_assign(name.toLower(), std::move(units));
}

const char16_t *CSkinPackStore::Find(Table table, const QString &name) const
{
    const Map &map = MapOf(table);
    const auto it = map.find(name.toLower());
    if (it == map.end())
        return nullptr;
    const char16_t *text = it->second.data();
    // A byte order mark is skipped; a text of nothing else comes back empty, not null.
    return *text == u'\xFEFF' ? text + 1 : text;
}

QStringList CSkinPackStore::Names(Table table) const
{
    QStringList names;
    for (const auto &entry : MapOf(table))
        names.append(entry.first);
    return names;
}

void CSkinPackStore::Clear()
{
    m_skins.clear();
    m_pages.clear();
}

bool LoadSkinPack(const QString &path)
{
    CSkinPackFile pack;
    CSkinPackStore &store = CSkinPackStore::Instance();
    // Set before reading, so it stays even when the pack fails.
    store.SetFolder(QFileInfo(path).absolutePath());
    return pack.Open(path, store) == CSkinPackFile::Ok;
}

const char16_t *GetSkinDocument(const QString &name)
{
    return CSkinPackStore::Instance().Find(CSkinPackStore::Table::Skin, name);
}

const char16_t *GetPageDocument(const QString &name)
{
    return CSkinPackStore::Instance().Find(CSkinPackStore::Table::Page, name);
}
