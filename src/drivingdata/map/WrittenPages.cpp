/*
 * Keeps written pages in memory by URL path and answers the web engine's GET requests for them.
 * Publish stores a page and gives its address, requestStarted looks that path up, and after
 * Withdraw the same address fails as not found.
 */
#include "drivingdata/map/WrittenPages.h"

#include "drivingdata/map/WebSchemes.h"

#include <QBuffer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

namespace drivingdata
{

namespace
{

constexpr char kHost[] = "page";

} // namespace

WrittenPages::WrittenPages(QObject *parent) : QWebEngineUrlSchemeHandler(parent) {}

WrittenPages &WrittenPages::Of(QWebEngineProfile *profile)
{
    // Installing comes first so that the lookup finds a handler; the cast relies on this scheme's
    // handler being a WrittenPages.
    InstallWebSchemes(profile);
    return *static_cast<WrittenPages *>(
        const_cast<QWebEngineUrlSchemeHandler *>(profile->urlSchemeHandler(kPageScheme)));
}

QUrl WrittenPages::Publish(const QByteArray &html)
{
    // The number only counts up, so a withdrawn address does not come to show a later page.
    const QString path = QStringLiteral("/%1").arg(m_next++);
    m_pages.insert(path, html);
    QUrl url;
    url.setScheme(QLatin1String(kPageScheme));
    url.setHost(QLatin1String(kHost));
    url.setPath(path);
    return url;
}

void WrittenPages::Withdraw(const QUrl &address)
{
    m_pages.remove(address.path());
}

void WrittenPages::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    const auto page = m_pages.constFind(url.path());
    if (url.host() != QLatin1String(kHost) || page == m_pages.cend() ||
        job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // As a child of the job, the buffer lives while the engine reads it and goes with the job.
    auto *body = new QBuffer(job);
    body->setData(*page);
    body->open(QIODevice::ReadOnly);
    job->reply(QByteArrayLiteral("text/html"), body);
}

} // namespace drivingdata
