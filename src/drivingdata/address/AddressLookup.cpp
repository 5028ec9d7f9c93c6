#include "drivingdata/address/AddressLookup.h"

#include "platform/ThreadEvents.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace drivingdata
{
namespace
{

// Reverse-geocoding answers are a few kilobytes; anything far larger is no
// answer to this request and is not kept.
constexpr qint64 kMaxAnswerBytes = 1024 * 1024;
// Messages of the platform's network layer are cut to this length.
constexpr int kMaxMessage = 255;
// A service may move its answer (a new path, http to https), a few times.
constexpr int kMaxRedirects = 3;

const QString kNoConnection = QStringLiteral("Http connection failed");
const QString kNoRequest = QStringLiteral("HttpFile connection failed");
// How Qt's network layer begins the message of an answer it cannot unpack.
const QString kUnpackFailed = QStringLiteral("Decompression failed:");

QString Degrees(float nmea)
{
    return QString::number(ToDegrees(double(nmea) * 0.01), 'f', 6);
}

// The text of XML character data: the five entities and numeric
// references decoded; anything else stays as written.
QString DecodeXmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype end = text[i] == u'&' ? text.indexOf(u';', i) : -1;
        if (end < 0 || end - i > 12) {
            out.append(text[i]);
            continue;
        }
        const QStringView name = QStringView(text).mid(i + 1, end - i - 1);
        static const struct {
            const char16_t *name;
            char16_t c;
        } kEntities[] = {{u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}};
        bool decoded = false;
        for (const auto &e : kEntities)
            if (name == QStringView(e.name)) {
                out.append(QChar(e.c));
                decoded = true;
            }
        if (!decoded && name.startsWith(u'#')) {
            bool ok = false;
            const uint code = name.startsWith(u"#x") || name.startsWith(u"#X") ? name.mid(2).toUInt(&ok, 16)
                                                                               : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                out.append(QString::fromUcs4(&c, 1));
                decoded = true;
            }
        }
        if (!decoded) {
            out.append(text[i]);
            continue;
        }
        i = end;
    }
    return out;
}

// The text between the start tag of the first element `tag` (which may have
// attributes) and its end tag: none without such an element, empty for an
// element without text or without an end tag.
std::optional<QString> ElementText(const QString &answer, const QString &tag)
{
    const QString open = QLatin1Char('<') + tag;
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    for (qsizetype at = answer.indexOf(open); at >= 0; at = answer.indexOf(open, at + 1)) {
        const qsizetype after = at + open.size();
        if (after >= answer.size())
            return QString();
        const QChar next = answer[after];
        if (next != u'>' && !next.isSpace() && next != u'/')
            continue; // a longer name such as <results>
        const qsizetype tagEnd = answer.indexOf(u'>', after);
        if (tagEnd < 0 || answer[tagEnd - 1] == u'/')
            return QString();
        const qsizetype closeAt = answer.indexOf(close, tagEnd + 1);
        if (closeAt < 0)
            return QString();
        return answer.mid(tagEnd + 1, closeAt - tagEnd - 1);
    }
    return std::nullopt;
}

// The desktop's proxy settings (on Linux the http_proxy, https_proxy and
// no_proxy variables), for this lookup only.
class SystemProxies : public QNetworkProxyFactory
{
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        return systemProxyForQuery(query);
    }
};

int EffectivePort(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// A redirect stays with the server the template named: the same host and
// port and scheme, or the same host moved from http to https on its
// default port. Another host or port would put some other service's answer
// (or the position) where it does not belong.
bool SameServer(const QUrl &from, const QUrl &to)
{
    if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0)
        return false;
    const QString fromScheme = from.scheme().toLower(), toScheme = to.scheme().toLower();
    if (fromScheme == toScheme)
        return EffectivePort(from) == EffectivePort(to);
    return fromScheme == QLatin1String("http") && toScheme == QLatin1String("https") &&
           EffectivePort(from) == 80 && EffectivePort(to) == 443;
}

QString UserAgent()
{
    return QStringLiteral("dashplay/" DASHPLAY_VERSION " (accident report address lookup)");
}

} // namespace

QString CoordinatesText(const CGps &sample)
{
    return Degrees(sample.latitude) + QLatin1Char(',') + Degrees(sample.longitude);
}

QString RequestAddress(const QString &urlTemplate, const CGps &sample)
{
    QString address = urlTemplate;
    const qsizetype at = address.indexOf(QLatin1String("%s"));
    if (at >= 0)
        address.replace(at, 2, CoordinatesText(sample));
    address.replace(QLatin1String("{lat}"), Degrees(sample.latitude));
    address.replace(QLatin1String("{lon}"), Degrees(sample.longitude));
    return address;
}

QString FindAddress(const QByteArray &answer)
{
    const QString text = QString::fromUtf8(answer);
    if (const auto formatted = ElementText(text, QStringLiteral("formatted_address"))) {
        // This form begins with the country, which the report does not need.
        const QString address = DecodeXmlText(*formatted).trimmed();
        const qsizetype space = address.indexOf(u' ');
        return space < 0 ? address : address.mid(space + 1).trimmed();
    }
    return DecodeXmlText(ElementText(text, QStringLiteral("result")).value_or(QString())).trimmed();
}

QString LookUpAddress(const QString &urlTemplate, const CGps &sample, const AddressLookupOptions &options)
{
    const auto fail = [&](const QString &message) {
        if (options.onFailure)
            options.onFailure(message.left(kMaxMessage));
        return QString();
    };
    const QUrl url(RequestAddress(urlTemplate, sample));
    if (!url.isValid() || url.host().isEmpty())
        return fail(kNoConnection);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return fail(kNoRequest);

    QNetworkAccessManager manager;
    manager.setProxyFactory(new SystemProxies); // owned by the manager
    QByteArray answer;
    bool timedOut = false;
    bool tooLarge = false;
    QString refusedRedirect;
    int redirects = 0;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(std::max(0, options.timeoutMs));
    // Redirects are followed here, one request at a time, and only to the
    // server the template named: nothing is ever sent to another one.
    QUrl target = url;
    QNetworkReply *reply = nullptr;
    for (;;) {
        QNetworkRequest request(target);
        request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent());
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        reply = manager.get(request); // owned by the manager
        if (!reply)
            return fail(kNoRequest);
        answer.clear();
        const QMetaObject::Connection expired =
            QObject::connect(&deadline, &QTimer::timeout, reply, [&, reply] {
                timedOut = true;
                reply->abort();
            });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&, reply] {
            answer += reply->readAll();
            if (answer.size() > kMaxAnswerBytes) {
                tooLarge = true;
                reply->abort();
            }
        });
        if (!deadline.isActive())
            timedOut = true;
        else
            platform::HandleThreadEventsUntil([reply] { return reply->isFinished(); });
        QObject::disconnect(expired);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl next = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (timedOut || tooLarge || status < 300 || status >= 400 || next.isEmpty())
            break;
        const QUrl resolved = target.resolved(next);
        if (++redirects > kMaxRedirects)
            break;
        if (!SameServer(url, resolved)) {
            refusedRedirect = resolved.host() + QLatin1Char(':') + QString::number(EffectivePort(resolved));
            break;
        }
        target = resolved;
    }
    deadline.stop();

    if (timedOut)
        return fail(QStringLiteral("The operation timed out"));
    if (tooLarge)
        return fail(QStringLiteral("The answer of the address service is too large"));
    if (!refusedRedirect.isEmpty())
        return fail(QStringLiteral("The address service sent the request on to another server (%1)")
                        .arg(refusedRedirect));
    if (redirects > kMaxRedirects)
        return fail(
            QStringLiteral("The address service sent the request on more than %1 times").arg(kMaxRedirects));
    // An error page (or a redirect not followed) is no answer, whatever it
    // holds; its status says why.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        return fail(
            QStringLiteral("The address service answered HTTP %1 %2").arg(status).arg(reason).trimmed());
    }
    if (reply->error() == QNetworkReply::UnknownContentError &&
        reply->errorString().startsWith(kUnpackFailed)) {
        // Qt stops unpacking an answer that grows far beyond what was sent
        // and then gives no reason of its own.
        const QString detail = reply->errorString().mid(kUnpackFailed.size()).trimmed();
        return fail(
            detail.isEmpty()
                ? QStringLiteral("The answer of the address service is too large when unpacked "
                                 "(a compression bomb)")
                : QStringLiteral("The answer of the address service cannot be unpacked: %1").arg(detail));
    }
    if (reply->error() != QNetworkReply::NoError)
        return fail(reply->errorString());
    answer += reply->readAll();
    return FindAddress(answer);
}

} // namespace drivingdata
