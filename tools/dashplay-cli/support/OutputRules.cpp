/*
 * Words an output's refusal for the user and lists a folder's files as a command's inputs.
 */
#include "support/OutputRules.h"

#include <QDirIterator>

namespace cli
{

QString WithForceHint(const QString &error, bool force)
{
    return !force && error.endsWith(QStringLiteral(" already exists"))
               ? error + QStringLiteral("; give --force to replace it")
               : error;
}

QStringList FilesUnder(const QString &folder, int limit)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // Tested before each step, so a huge tree is not walked past the limit.
    while (it.hasNext() && files.size() < limit)
        files << it.next();
    return files;
}

} // namespace cli
