#pragma once

#include "app/CRegBase.h"

// A 32-bit number setting (REG_DWORD). Signed program variables bind through a
// cast; the stored bits are the same.
class CRegDWORD : public CRegBase
{
public:
    CRegDWORD(const QString &path, quint32 defaultValue, QSettings *store);
    // Writes the value.
    ~CRegDWORD() override;

    void Write() override;
    void Read() override;
    using CRegBase::Bind;
    bool Bind(quint32 *variable) override;

    quint32 Default() const { return m_default; }
    bool Done() const { return m_done; }

private:
    quint32 *m_variable = nullptr; // not owning; must outlive this object
    quint32 m_default;
    bool m_done = false; // set by a successful read or write
};
