/*
 * Plain text rules for the names and filters of the save dialog, without touching the disk's
 * contents. PhotoPath decides the extension, and ProposedPhotoName asks it for one so that the
 * proposed name and the written file follow the same rule. FileDialogFilter stands apart and
 * rewrites the skin's filter text.
 */
#include "reports/commands/CapturePaths.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace reports
{

bool IsCaptureExtension(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() > 127 || !c.isLetterOrNumber())
            return false;
    return true;
}

QString PhotoPath(const QString &chosen, const QString &captureExt)
{
    QString base = chosen;
    // Without this, "shot." would become "shot..jpg". A name such as "shot.png." ends as
    // "shot.png".
    while (base.endsWith(QLatin1Char('.')))
        base.chop(1);
    if (!QFileInfo(base).suffix().isEmpty())
        return base;
    const QString ext = IsCaptureExtension(captureExt) ? captureExt : QLatin1String(kDefaultCaptureExtension);
    return base + QLatin1Char('.') + ext;
}

QString ProposedPhotoName(const QString &recording, std::int64_t positionMs, const QString &captureExt)
{
    // Only the last extension goes: "a.b.mp4" gives "a.b".
    const QString base = QFileInfo(recording).completeBaseName();
    if (base.isEmpty())
        return {};
    // The extension as PhotoPath gives one to a bare name (a dot in the
    // recording's name is no extension here).
    const QString extension = PhotoPath(QStringLiteral("x"), captureExt).mid(1);
    // Whole seconds, rounded down: 12999 ms gives 12, and a negative position gives 0. The
    // extension brings its own dot, hence no dot in the pattern.
    return QStringLiteral("%1_at_%2%3")
        .arg(base)
        .arg(std::max<std::int64_t>(positionMs, 0) / 1000)
        .arg(extension);
}

QString FileDialogFilter(const QString &skinFilter)
{
    if (!skinFilter.contains(QLatin1Char('|')))
        return skinFilter;
    // The closing "||" yields two empty fields. Only those at the end are removed, as dropping an
    // inner one would shift descriptions onto patterns.
    QStringList fields = skinFilter.split(QLatin1Char('|'));
    while (!fields.isEmpty() && fields.last().trimmed().isEmpty())
        fields.removeLast();
    // The dialog reads the patterns from a description's last parentheses,
    // so the skin's own parentheses make way for the real patterns.
    static const QRegularExpression trailingGroup(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList filters;
    // Steps over whole pairs, so a last description without patterns is left out.
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        QStringList patterns;
        for (const QString &p : fields[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = p.trimmed();
            // As a wildcard "*.*" asks for a dot in the name, while "*" takes files without one
            // too.
            if (!pattern.isEmpty())
                patterns.append(pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        if (patterns.isEmpty())
            continue;
        QString description = fields[i].trimmed();
        description.remove(trailingGroup);
        // A description that was nothing but its parentheses, "(*.jpg)", is replaced by the
        // patterns and gives "*.jpg (*.jpg)".
        if (description.isEmpty())
            description = patterns.join(QLatin1Char(' '));
        filters.append(description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace reports
