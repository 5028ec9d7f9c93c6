/*
 * Ties a 32-bit variable to its stored number: binding reads at once, and destruction writes the
 * variable's latest value back.
 */
#include "app/CRegDWORD.h"

#include <QSettings>
#include <QVariant>

CRegDWORD::CRegDWORD(const QString &path, quint32 defaultValue, QSettings *store)
    : CRegBase(path, store), m_default(defaultValue)
{
}

// Written here because a virtual call from the base destructor would no longer reach this class.
CRegDWORD::~CRegDWORD()
{
    Write();
}

bool CRegDWORD::Bind(quint32 *variable)
{
    m_variable = variable;
    Read();
    return true;
}

void CRegDWORD::Read()
{
    if (!m_variable)
        return;
    if (m_store) {
        const QVariant stored = m_store->value(StoreKey());
        bool ok = false;
        // Numbers written by other tools may be negative; keep their bits.
        const qlonglong number = stored.isValid() ? stored.toLongLong(&ok) : 0;
        // Covers the signed and unsigned ranges together: -1 is kept as 4294967295, while
        // 4294967296 is not taken.
        if (ok && number >= INT32_MIN && number <= UINT32_MAX) {
            *m_variable = static_cast<quint32>(number);
            m_done = true;
        }
    }
    if (!m_done)
        *m_variable = m_default;
}

void CRegDWORD::Write()
{
    if (!m_store || !m_store->isWritable())
        return;
    m_store->setValue(StoreKey(), m_variable ? *m_variable : m_default);
    m_done = true;
}
