/*
 * Keeps control windows by name so that loading a skin again moves and reuses them instead of
 * making new ones. Create looks the name up first and asks CControlIdPool for a number only when
 * no living window is found. Because Qt may destroy a window before its item, lookups test the
 * guarded pointer, not just the entry.
 */
#include "skin/model/CControlArray.h"

#include "skin/model/CControlIdPool.h"

namespace skin
{

CControlItem::~CControlItem()
{
    delete window.data();
}

CControlArray::~CControlArray() = default;

QWidget *CControlArray::Create(const QString &name, const QRect &rect, QWidget *parent, const Factory &make,
                               bool *reused, const Mover &move, bool showOnReuse)
{
    if (reused)
        *reused = false;
    const auto it = m_items.find(name);
    if (it != m_items.end() && it->second->window) {
        QWidget *window = it->second->window;
        if (move)
            move(window, rect);
        else
            window->setGeometry(rect);
        if (showOnReuse)
            window->show();
        if (reused)
            *reused = true;
        return window;
    }
    // The number is taken before the window is made. If making fails, nothing is stored, but the
    // same name and parent get the same number next time.
    const quint32 number = CControlIdPool::Of(m_container).NumberFor(name, parent);
    QWidget *window = make ? make(parent, number) : nullptr;
    if (!window)
        return nullptr;
    auto item = std::make_unique<CControlItem>();
    item->number = number;
    item->window = window;
    // Replaces an entry whose window is already gone; plain insert would keep the dead one.
    m_items.insert_or_assign(name, std::move(item));
    return window;
}

QWidget *CControlArray::Find(const QString &name) const
{
    const auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second->window.data();
}

quint32 CControlArray::FindId(const QString &name) const
{
    const auto it = m_items.find(name);
    return it == m_items.end() || !it->second->window ? 0 : it->second->number;
}

const CControlItem *CControlArray::FindWindow(const QObject *window) const
{
    for (const auto &entry : m_items)
        if (entry.second->window == window)
            return entry.second.get();
    return nullptr;
}

void CControlArray::HideAll()
{
    for (const auto &entry : m_items)
        if (entry.second->window)
            entry.second->window->hide();
}

QStringList CControlArray::Names() const
{
    // Names whose window was destroyed are still listed.
    QStringList names;
    for (const auto &entry : m_items)
        names.append(entry.first);
    return names;
}

} // namespace skin
