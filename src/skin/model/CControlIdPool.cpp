/*
 * Numbers controls from one counter per container, remembering each name and parent pair so that a
 * repeated request gets its old number.
 */
#include "skin/model/CControlIdPool.h"

#include <array>
#include <memory>

namespace skin
{

quint32 CControlIdPool::NumberFor(const QString &name, const QObject *parent)
{
    const QPair<QString, const void *> key(name, parent);
    const auto it = m_numbers.constFind(key);
    if (it != m_numbers.constEnd())
        return *it;
    // The first number of a pool is the constructor's argument; with 100, new pairs get 100, 101
    // and so on.
    const quint32 number = m_next++;
    m_numbers.insert(key, number);
    return number;
}

CControlIdPool &CControlIdPool::Of(ControlContainer container)
{
    // Built once, on first use.
    static std::array<std::unique_ptr<CControlIdPool>, kContainerCount> pools = [] {
        std::array<std::unique_ptr<CControlIdPool>, kContainerCount> made;
        for (int i = 0; i < kContainerCount; ++i)
            made[static_cast<size_t>(i)] =
                std::make_unique<CControlIdPool>(FirstControlNumber(static_cast<ControlContainer>(i)));
        return made;
    }();
    return *pools[static_cast<size_t>(container)];
}

} // namespace skin
