#pragma once

#include "skin/model/ControlKind.h"

#include <QHash>
#include <QPair>
#include <QString>

class QObject;

namespace skin
{

// Hands out control numbers for one container: the same number every time
// for one (control name, parent window) pair, the next free one for a new
// pair. The pools are process-wide and never reset, so numbers only grow over
// the life of the process; the parent is compared by identity.
class CControlIdPool
{
public:
    explicit CControlIdPool(quint32 first) : m_next(first) {}

    quint32 NumberFor(const QString &name, const QObject *parent);
    // The number the next new pair gets.
    quint32 NextNumber() const { return m_next; }

    // The process-wide pool of a container. User-interface thread only.
    static CControlIdPool &Of(ControlContainer container);

private:
    quint32 m_next;
    QHash<QPair<QString, const void *>, quint32> m_numbers;
};

} // namespace skin
