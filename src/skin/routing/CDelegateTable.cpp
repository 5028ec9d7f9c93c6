/*
 * Finds the delegate bound to a control event by packing container, number and code into one key.
 */
#include "skin/routing/CDelegateTable.h"

namespace skin
{

quint64 CDelegateTable::Key(ControlContainer container, quint32 number, int code)
{
    // The code fills bits 0 to 15, the number bits 16 to 47, the container those above: Button
    // (9), 0xEA00 and code 0 give 0x00090000EA000000. Codes with equal low 16 bits share a key.
    return (quint64(static_cast<quint32>(container)) << 48) | (quint64(number) << 16) |
           quint64(code & 0xFFFF);
}

void CDelegateTable::Bind(ControlContainer container, quint32 number, int code,
                          std::unique_ptr<Delegate> delegate)
{
    if (!delegate)
        return;
    m_delegates.insert_or_assign(Key(container, number, code),
                                 std::shared_ptr<Delegate>(std::move(delegate)));
}

std::shared_ptr<Delegate> CDelegateTable::Find(ControlContainer container, quint32 number, int code) const
{
    const auto it = m_delegates.find(Key(container, number, code));
    return it == m_delegates.end() ? nullptr : it->second;
}

} // namespace skin
