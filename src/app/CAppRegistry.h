#pragma once

#include "app/CRegBase.h"

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <map>
#include <memory>
#include <vector>

class CXmlNode;
class QSettings;

// The settings described by an application description:
//
//   <AppRegistry>
//     <company>Acme</company> <appliction>Player</appliction>
//     <key type="string" default="x">Name</key>
//     <section name="Config"> <key type="dword" default="7">Level</key> </section>
//   </AppRegistry>
//
// LoadDescription creates one value object per described value; BindValue
// binds a program variable to one of them by its path below the base path.
// Destroying the registry writes every described value once, bound or not, in
// key order. The store is QSettings(company, application) without fallbacks.
class CAppRegistry
{
public:
    CAppRegistry();
    virtual ~CAppRegistry();

    CAppRegistry(const CAppRegistry &) = delete;
    CAppRegistry &operator=(const CAppRegistry &) = delete;

    // Builds the value objects from a description text. XML errors are
    // ignored: whatever tree was built is used. The first description of a
    // path (compared without regard to case) wins. Always true.
    bool LoadDescription(QStringView description);

    // Binds a variable to the value at base path + `suffix` ("\Config\Volume"),
    // looked up without regard to case, and reads it at once. False, and the
    // variable left as it is, when no such value is described or it has the
    // other type (numbers bind to 32-bit integers, texts to QString).
    bool BindValue(const QString &suffix, QString *variable);
    bool BindValue(const QString &suffix, qint32 *variable);
    bool BindValue(const QString &suffix, quint32 *variable);

    // Writes the value at base path + `suffix` now and flushes its store to
    // disk (the file is written beside and renamed over), instead of only
    // when the registry is destroyed. False when no such value is described
    // or the store could not be written.
    bool WriteNow(const QString &suffix);

    // Where the settings are kept (the settings file); empty before
    // LoadDescription.
    QString StoreLocation() const;

    // "Software\" before LoadDescription, "Software\<company>\<application>" after.
    const QString &BasePath() const { return m_basePath; }
    // The value object at base path + `suffix`, or nullptr.
    CRegBase *FindValue(const QString &suffix) const;
    // Value objects keyed by their full path in lower case.
    const std::map<QString, std::unique_ptr<CRegBase>> &Values() const { return m_values; }

private:
    void Register(const CXmlNode &element, const QString &path, QSettings *store);

    // Declared before the values: the stores are synced and closed after every
    // value has written itself.
    std::vector<std::unique_ptr<QSettings>> m_stores;
    QString m_basePath;
    std::map<QString, std::unique_ptr<CRegBase>> m_values;
};
