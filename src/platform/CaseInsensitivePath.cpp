/*
 * Finds an existing path whose letter case or slashes differ from the spelling given, resolving
 * one component at a time, each inside the folder found before it. A component without a match is
 * kept as written, so the result need not exist.
 */
#include "platform/CaseInsensitivePath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace platform
{

QString JoinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

namespace
{

// The entry of `folder` that `component` names (see ResolveCaseInsensitive).
QString ResolveComponent(const QString &folder, const QString &component)
{
    const QString exact = JoinPath(folder, component);
    if (component == QLatin1String(".") || component == QLatin1String("..") || QFileInfo::exists(exact))
        return exact;
    // Sorting by name makes the choice repeatable when several entries differ only in case.
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(component, Qt::CaseInsensitive) == 0)
            return JoinPath(folder, entry);
    }
    return exact;
}

} // namespace

QString ResolveCaseInsensitive(const QString &base, const QString &relative)
{
    QString path = base;
    qsizetype begin = 0;
    // Runs one step past the end so that the last component is handled too. Empty components are
    // skipped: "a//b" resolves "a", then "b".
    for (qsizetype i = 0; i <= relative.size(); ++i) {
        if (i < relative.size() && relative[i] != QLatin1Char('/') && relative[i] != QLatin1Char('\\'))
            continue;
        if (i > begin)
            path = ResolveComponent(path, relative.mid(begin, i - begin));
        begin = i + 1;
    }
    return path;
}

} // namespace platform
