#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

namespace skin
{

// A container of named skin items of one type (areas, images, texts) that it
// owns, with one iteration cursor for First/Next. Items keep the order in
// which they were first stored; names compare exactly.
template <class Item> class CSkinItemArray
{
public:
    Item *Find(const QString &name) const
    {
        const auto it = m_index.constFind(name);
        return it == m_index.constEnd() ? nullptr : m_items[*it].get();
    }

    // Stores `item` under `name`, replacing an item of that name, and returns it.
    Item *Insert(const QString &name, std::unique_ptr<Item> item)
    {
        const auto it = m_index.constFind(name);
        if (it != m_index.constEnd()) {
            m_items[*it] = std::move(item);
            return m_items[*it].get();
        }
        m_index.insert(name, m_items.size());
        m_names.push_back(name);
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }

    // The item of that name, made when there is none (`*created` tells).
    Item *Obtain(const QString &name, bool *created = nullptr)
    {
        Item *item = Find(name);
        if (created)
            *created = item == nullptr;
        return item ? item : Insert(name, std::make_unique<Item>());
    }

    // The first item, or nullptr; Next continues from it.
    Item *First()
    {
        m_cursor = 0;
        return Next();
    }
    Item *Next() { return m_cursor < m_items.size() ? m_items[m_cursor++].get() : nullptr; }

    int Count() const { return static_cast<int>(m_items.size()); }
    Item *At(int index) const { return m_items[static_cast<size_t>(index)].get(); }
    const QString &NameAt(int index) const { return m_names[static_cast<size_t>(index)]; }

private:
    std::vector<std::unique_ptr<Item>> m_items;
    std::vector<QString> m_names;
    QHash<QString, size_t> m_index;
    size_t m_cursor = 0;
};

} // namespace skin
