#pragma once

#include <QByteArray>
#include <QHash>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace drivingdata
{

// Serves the pages web views are given as text, under the page scheme
// (WebSchemes.h): each page gets an address of its own for as long as it is
// published, and is answered as it was handed in. The page is its own
// origin; its relative references resolve to addresses of this scheme that
// hold nothing.
class WrittenPages : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    explicit WrittenPages(QObject *parent = nullptr);

    // The pages of `profile` (installed on it when it has none yet).
    static WrittenPages &Of(QWebEngineProfile *profile);

    // Keeps `html` (UTF-8) until Withdraw and gives its address.
    QUrl Publish(const QByteArray &html);
    void Withdraw(const QUrl &address);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QHash<QString, QByteArray> m_pages; // by path
    quint64 m_next = 1;
};

} // namespace drivingdata
