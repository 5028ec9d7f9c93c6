#include "skin/loader/CControlKindTable.h"

#include "skin/model/ControlKind.h"

#include <array>

namespace skin
{

namespace
{

bool g_standardRegistered = false;

// The table, with the standard kinds in it by the first use. Skins load on
// the user-interface thread only.
std::array<ControlKindEntry, kKindCount> &Entries()
{
    static std::array<ControlKindEntry, kKindCount> entries;
    if (!g_standardRegistered) {
        g_standardRegistered = true;
        RegisterStandardControlKinds();
    }
    return entries;
}

} // namespace

void CControlKindTable::Register(int kind, ControlKindEntry entry)
{
    if (IsValidKind(kind))
        Entries()[static_cast<size_t>(kind)] = entry;
}

const ControlKindEntry *CControlKindTable::Find(int kind)
{
    if (!IsValidKind(kind))
        return nullptr;
    const ControlKindEntry &entry = Entries()[static_cast<size_t>(kind)];
    return entry.make ? &entry : nullptr;
}

} // namespace skin
