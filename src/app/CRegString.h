#pragma once

#include "app/CRegBase.h"

// A text setting (REG_SZ).
class CRegString : public CRegBase
{
public:
    CRegString(const QString &path, const QString &defaultValue, QSettings *store);
    // Writes the value.
    ~CRegString() override;

    void Write() override;
    void Read() override;
    using CRegBase::Bind;
    bool Bind(QString *variable) override;

    const QString &Default() const { return m_default; }
    bool Done() const { return m_done; }

private:
    QString *m_variable = nullptr; // not owning; must outlive this object
    QString m_default;
    bool m_done = false; // set by a successful read or write
};
