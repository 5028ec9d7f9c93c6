#pragma once

#include "skin/model/ControlKind.h"
#include "skin/routing/Delegate.h"

#include <QtGlobal>

#include <memory>
#include <unordered_map>

namespace skin
{

// Which delegate receives a control's event: keyed by the control's
// container, its number and the notification code. The table belongs to the
// skin of one dialog (shared with its sheet pages) and goes with it. The
// container is part of the key because the pools' numbers are unbounded and
// may run into another pool's first numbers after many dialogs.
class CDelegateTable
{
public:
    // Binding a second delegate to a key replaces the first.
    void Bind(ControlContainer container, quint32 number, int code, std::unique_ptr<Delegate> delegate);
    // nullptr when nothing is bound. The caller's reference keeps the
    // delegate alive while it runs, even if it binds another in its place.
    std::shared_ptr<Delegate> Find(ControlContainer container, quint32 number, int code) const;
    int Count() const { return static_cast<int>(m_delegates.size()); }
    void Clear() { m_delegates.clear(); }

private:
    static quint64 Key(ControlContainer container, quint32 number, int code);

    std::unordered_map<quint64, std::shared_ptr<Delegate>> m_delegates;
};

} // namespace skin
