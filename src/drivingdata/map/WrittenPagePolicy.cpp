#include "drivingdata/map/WrittenPagePolicy.h"

#include "drivingdata/map/WebSchemes.h"

#include <QRegularExpression>

namespace drivingdata
{

namespace
{

// The value of attribute `name` in the attribute text of one tag, or a null
// string.
QString AttributeOf(const QString &attributes, QLatin1String name)
{
    // Groups 2, 3 and 4 hold a double-quoted, single-quoted or bare value; one of them takes part
    // in each match.
    static const QRegularExpression attribute(
        QStringLiteral(R"re(([A-Za-z_:][-A-Za-z0-9_:.]*)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s"'=<>`]+)))re"));
    for (auto it = attribute.globalMatch(attributes); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // The start is -1 for a group that took no part, so a quoted but empty value is still
        // found and returned as empty.
        for (int group = 2; group <= 4; ++group)
            if (match.capturedStart(group) >= 0)
                return match.captured(group);
    }
    return {};
}

// A plain server address as a policy source: scheme, host (letters, digits,
// dots and hyphens, optionally after "*.") and port, nothing more.
QString ServerSource(const QString &address)
{
    // The result goes into the policy as it stands, so the pattern must keep out spaces,
    // semicolons and quotes, which could end the source or begin another directive.
    static const QRegularExpression server(
        QStringLiteral(
            R"(^(https?)://((?:\*\.)?[A-Za-z0-9](?:[-A-Za-z0-9]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[-A-Za-z0-9]*[A-Za-z0-9])?)*)(:[0-9]{1,5})?/?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = server.match(address.trimmed());
    if (!match.hasMatch())
        return {};
    // Five digits allow more than a port can hold: 70000 matches the pattern but is refused here.
    if (match.capturedLength(3) > 0 && match.captured(3).mid(1).toInt() > 65535)
        return {};
    return match.captured(1).toLower() + QLatin1String("://") + match.captured(2).toLower() +
           match.captured(3);
}

} // namespace

QString NamedTileServer(const QString &html)
{
    static const QRegularExpression meta(QStringLiteral(R"re(<meta\b([^>]*)>)re"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (auto it = meta.globalMatch(html); it.hasNext();) {
        const QString attributes = it.next().captured(1);
        // The first tag of this name decides, even when its address is refused; later ones are not
        // tried.
        if (AttributeOf(attributes, QLatin1String("name"))
                .trimmed()
                .compare(QLatin1String("tile-server"), Qt::CaseInsensitive) == 0)
            return ServerSource(AttributeOf(attributes, QLatin1String("content")));
    }
    return {};
}

QString WrittenPagePolicy()
{
    return QStringLiteral("default-src 'none'; script-src 'self' 'unsafe-inline'; "
                          "style-src 'self' 'unsafe-inline'; img-src %1: data:; connect-src 'none'; "
                          "font-src 'none'; media-src 'none'; object-src 'none'; frame-src 'none'; "
                          "worker-src 'none'; manifest-src 'none'; form-action 'none'; base-uri 'none'")
        .arg(QLatin1String(kTileScheme));
}

QString WithWrittenPagePolicy(const QString &html)
{
    // The policy comes before every byte of the page: a browser ends a
    // comment, a doctype or a tag where its own parser says, so no reading
    // of the page's opening here could safely decide where its head begins.
    // The page's own doctype and <html> and <head> tags that follow are
    // folded into these (their attributes kept), as the HTML parser does.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                          "<meta http-equiv=\"Content-Security-Policy\" content=\"%1\">")
               .arg(WrittenPagePolicy()) +
           html;
}

} // namespace drivingdata
