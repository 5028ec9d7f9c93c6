#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// A small HTTP/1.0 server on 127.0.0.1 for the browser tests: answers GET
// requests for the paths it was given (404 for others), one request per
// connection, and remembers the paths asked for in order.
class LocalHttpServer : public QObject
{
public:
    LocalHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                Serve(socket);
        });
    }

    void SetPage(const QString &path, const QByteArray &body, const QByteArray &type = "text/html")
    {
        m_pages.insert(path, {body, type});
    }

    // Answers requests for paths it was not given with this page instead of
    // 404.
    void SetOtherPages(const QByteArray &body, const QByteArray &type)
    {
        m_other = Page{body, type};
        m_answersAll = true;
    }

    // Answers every request this much later.
    void SetDelay(int ms) { m_delayMs = ms; }

    QUrl Url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    // Paths of the requests so far, in order.
    const QStringList &Requests() const { return m_requests; }
    int RequestCount(const QString &path) const { return static_cast<int>(m_requests.count(path)); }

private:
    struct Page {
        QByteArray body;
        QByteArray type;
    };

    void Serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            m_buffers[socket] += socket->readAll();
            const QByteArray &request = m_buffers[socket];
            if (!request.contains("\r\n\r\n"))
                return;
            const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
            const QString path = words.size() > 1 ? QString::fromLatin1(words[1]) : QString();
            m_buffers.remove(socket);
            m_requests.append(path);
            const auto given = m_pages.constFind(path);
            const Page *page = given != m_pages.cend() ? &*given : m_answersAll ? &m_other : nullptr;
            QByteArray answer;
            if (!page) {
                answer = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            } else {
                answer = "HTTP/1.0 200 OK\r\nContent-Type: " + page->type +
                         "\r\nCache-Control: no-store\r\nContent-Length: " +
                         QByteArray::number(page->body.size()) + "\r\nConnection: close\r\n\r\n" + page->body;
            }
            QTimer::singleShot(m_delayMs, socket, [socket, answer] {
                socket->write(answer);
                socket->disconnectFromHost();
            });
        });
    }

    QTcpServer m_server;
    QHash<QString, Page> m_pages;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QStringList m_requests;
    int m_delayMs = 0;
    Page m_other;
    bool m_answersAll = false;
};
