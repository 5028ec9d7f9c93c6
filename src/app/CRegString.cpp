/*
 * Ties a text variable to its stored value. Bind keeps the pointer and reads through it at once;
 * the destructor writes through the same pointer, so changes the program makes in between are
 * stored without further calls.
 */
#include "app/CRegString.h"

#include <QSettings>
#include <QStringList>
#include <QVariant>

CRegString::CRegString(const QString &path, const QString &defaultValue, QSettings *store)
    : CRegBase(path, store), m_default(defaultValue)
{
}

CRegString::~CRegString()
{
    Write();
}

bool CRegString::Bind(QString *variable)
{
    m_variable = variable;
    Read();
    return true;
}

void CRegString::Read()
{
    if (!m_variable)
        return;
    if (m_store) {
        // An absent key yields an invalid QVariant, which fails both tests below and leaves the
        // choice to the default.
        const QVariant stored = m_store->value(StoreKey());
        // An INI value with unquoted commas comes back as a list.
        if (stored.typeId() == QMetaType::QStringList) {
            *m_variable = stored.toStringList().join(QStringLiteral(", "));
            m_done = true;
        } else if (stored.isValid() && stored.canConvert<QString>()) {
            QString text = stored.toString();
            // A stored text ends at its first NUL, as a C string would.
            const qsizetype nul = text.indexOf(QChar(u'\0'));
            // indexOf gives -1 when there is no NUL, and the text then stays whole.
            if (nul >= 0)
                text.truncate(nul);
            *m_variable = text;
            m_done = true;
        }
    }
    if (!m_done)
        *m_variable = m_default;
}

void CRegString::Write()
{
    if (!m_store || !m_store->isWritable())
        return;
    m_store->setValue(StoreKey(), m_variable ? *m_variable : m_default);
    m_done = true;
}
