#include "app/CAppRegistry.h"

#include "app/CRegDWORD.h"
#include "app/CRegString.h"
#include "skin/xml/CXmlNode.h"

#include "platform/PrivateFile.h"

#include <QSettings>

#include <limits>

namespace
{

// The description's `default` of a number: a decimal integer with optional
// leading white space and sign; reading stops at the first other character.
// Out-of-range numbers saturate at the 32-bit signed limits.
quint32 ReadDecimal(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    constexpr qint64 kLimit = qint64(std::numeric_limits<qint32>::max()) + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(value * 10 + (text[i].unicode() - u'0'), kLimit);
    if (negative)
        value = -value;
    value = std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    return static_cast<quint32>(static_cast<qint32>(value));
}

QString TextOr(const CXmlNode *node, const QString &fallback)
{
    return node && !node->Value().isEmpty() ? node->Value() : fallback;
}

} // namespace

CAppRegistry::CAppRegistry() : m_basePath(QStringLiteral("Software\\")) {}

CAppRegistry::~CAppRegistry()
{
    // Every value writes itself when destroyed, in key order.
    for (auto &entry : m_values)
        entry.second.reset();
    m_values.clear();
    for (auto &store : m_stores)
        store->sync();
}

bool CAppRegistry::LoadDescription(QStringView description)
{
    CXmlParseState state; // trimming, decoding, backslash escapes
    CXmlNode root;
    root.Parse(description, state); // errors ignored: the tree so far is used

    const QString company = TextOr(root.FindChild(u"company"), QStringLiteral("MyCompany"));
    const QString application = TextOr(root.FindChild(u"appliction"), QStringLiteral("MyAppName"));
    m_basePath += company + u'\\' + application;

    auto store = std::make_unique<QSettings>(company, application);
    store->setFallbacksEnabled(false);
    // The store holds the password's digest: no one else may read it. Made
    // private before the first write, which keeps the mode.
    platform::MakePrivateFile(store->fileName());
    Register(root, QString(), store.get());
    m_stores.push_back(std::move(store));
    return true;
}

void CAppRegistry::Register(const CXmlNode &element, const QString &path, QSettings *store)
{
    for (const CXmlNode *key : element.FindChildren(u"key")) {
        const QString valuePath = path + u'\\' + key->Value();
        const QString mapKey = (m_basePath + valuePath).toLower();
        if (m_values.count(mapKey))
            continue; // the first description of a path wins
        const QString *type = key->AttributeValue(u"type");
        const QString defaultText = key->AttributeText(u"default");
        std::unique_ptr<CRegBase> value;
        if (!type || type->compare(u"string", Qt::CaseInsensitive) == 0)
            value = std::make_unique<CRegString>(valuePath, defaultText, store);
        else
            value = std::make_unique<CRegDWORD>(valuePath, ReadDecimal(defaultText), store);
        m_values.emplace(mapKey, std::move(value));
    }
    for (const CXmlNode *section : element.FindChildren(u"section"))
        Register(*section, path + u'\\' + section->AttributeText(u"name"), store);
}

CRegBase *CAppRegistry::FindValue(const QString &suffix) const
{
    const auto found = m_values.find((m_basePath + suffix).toLower());
    return found == m_values.end() ? nullptr : found->second.get();
}

QString CAppRegistry::StoreLocation() const
{
    return m_stores.empty() ? QString() : m_stores.front()->fileName();
}

bool CAppRegistry::WriteNow(const QString &suffix)
{
    CRegBase *value = FindValue(suffix);
    if (!value || !value->Store())
        return false;
    value->Write();
    QSettings *store = value->Store();
    store->sync();
    return store->status() == QSettings::NoError;
}

bool CAppRegistry::BindValue(const QString &suffix, QString *variable)
{
    CRegBase *value = FindValue(suffix);
    return value && value->Bind(variable);
}

bool CAppRegistry::BindValue(const QString &suffix, quint32 *variable)
{
    CRegBase *value = FindValue(suffix);
    return value && value->Bind(variable);
}

bool CAppRegistry::BindValue(const QString &suffix, qint32 *variable)
{
    // Signed and unsigned 32-bit integers may alias each other.
    return BindValue(suffix, reinterpret_cast<quint32 *>(variable));
}
