#pragma once

#include <QString>
#include <QtGlobal>

class QSettings;

// One described setting in the settings store. The store stands for the
// registry key Software\<company>\<application> of the current user:
// sub-keys are '/'-separated groups and the value keeps its described name.
// An empty value name (the unnamed value of a key) is the reserved key
// kDefaultValueKey of its group.
//
// A value object is bound to at most one program variable of its own type and
// writes it back (or, when nothing is bound, its default) when destroyed.
class CRegBase
{
public:
    // Key that stands for the unnamed value of a group (Qt uses it for the
    // registry's default value on Windows too).
    static constexpr char16_t kDefaultValueKey[] = u".";

    // `path` names the value below the store's root, components separated by
    // backslashes ("\Config\Volume"). It is split at its last backslash into
    // the key path (without leading and trailing backslashes) and the value
    // name. `store` is not owned and must outlive this object.
    CRegBase(const QString &path, QSettings *store);
    virtual ~CRegBase() = default;

    CRegBase(const CRegBase &) = delete;
    CRegBase &operator=(const CRegBase &) = delete;

    // Stores the bound variable, or the default when none is bound.
    virtual void Write() {}
    // Loads the bound variable from the store, or sets it to the default.
    virtual void Read() {}
    // Binds a variable of the value's own type and reads it at once. A
    // variable of the other type is refused (false) and left as it is.
    virtual bool Bind(quint32 *variable);
    virtual bool Bind(QString *variable);

    // The store the value lives in; may be null.
    QSettings *Store() const { return m_store; }
    const QString &ValueName() const { return m_valueName; }
    const QString &KeyPath() const { return m_keyPath; } // backslash-separated
    // The key of this value in the store: group/name.
    QString StoreKey() const;

protected:
    QSettings *m_store; // the root of the value's key; not owning
    QString m_valueName;
    QString m_keyPath;
};
