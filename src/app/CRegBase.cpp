/*
 * Splits a setting's path once, at construction, and joins the parts into a store key on demand.
 * Both Bind overloads refuse here, so a derived type accepts just the variable type it overrides.
 */
#include "app/CRegBase.h"

#include <QStringView>

CRegBase::CRegBase(const QString &path, QSettings *store) : m_store(store)
{
    const qsizetype split = path.lastIndexOf(u'\\');
    m_valueName = path.mid(split + 1);
    // "\Config\Volume" gives key "Config" and name "Volume"; without a backslash the key is empty.
    QStringView key = QStringView(path).left(split < 0 ? 0 : split);
    while (key.startsWith(u'\\'))
        key = key.mid(1);
    while (key.endsWith(u'\\'))
        key.chop(1);
    m_keyPath = key.toString();
}

bool CRegBase::Bind(quint32 *)
{
    return false;
}

bool CRegBase::Bind(QString *)
{
    return false;
}

QString CRegBase::StoreKey() const
{
    QString group = m_keyPath;
    group.replace(u'\\', u'/');
    const QString name = m_valueName.isEmpty() ? QString::fromUtf16(kDefaultValueKey) : m_valueName;
    return group.isEmpty() ? name : group + u'/' + name;
}
