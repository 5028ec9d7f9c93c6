#pragma once

// A scripted HTTP server on 127.0.0.1 for the address lookup's tests.

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace testsupport
{

// An HTTP server on 127.0.0.1 that answers every request as scripted: the
// status, further headers and the body, sent in two writes some time apart
// (split at `splitAt`), or nothing at all.
class CLocalHttpServer
{
public:
    int status = 200;
    QByteArray body;
    qsizetype splitAt = -1; // -1: the body in one write
    bool silent = false;    // accept the connection, never answer
    QByteArray headers;     // further header lines, each ending in "\r\n"
    // Changes the status and headers by the request's path (a redirect and
    // its target on the same server); the body stays.
    std::function<void(const QByteArray &path, int &status, QByteArray &headers)> route;

    QByteArray request;      // what the client sent last, up to the end of its headers
    QList<QByteArray> paths; // the path of every request, in order
    int connections = 0;
    std::function<void()> onRequest; // called when a whole request has arrived

    CLocalHttpServer()
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { Accept(); });
    }

    QString Url(const QString &pathAndQuery) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery);
    }

private:
    static QByteArray Reason(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 503:
            return "Service Unavailable";
        default:
            return "Internal Server Error";
        }
    }

    void Accept()
    {
        QTcpSocket *socket = m_server.nextPendingConnection();
        ++connections;
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            *received += socket->readAll();
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            request = received->left(end + 4); // the last whole request
            received->clear();                 // one request a connection: the answer closes it
            paths << request.mid(request.indexOf(' ') + 1).split(' ').value(0);
            if (onRequest)
                onRequest();
            if (silent)
                return;
            int answerStatus = status;
            QByteArray answerHeaders = headers;
            if (route)
                route(paths.last(), answerStatus, answerHeaders);
            const QByteArray head =
                "HTTP/1.1 " + QByteArray::number(answerStatus) + ' ' + Reason(answerStatus) +
                "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\n" + answerHeaders + "Connection: close\r\n\r\n";
            const qsizetype cut = splitAt < 0 ? body.size() : splitAt;
            socket->write(head + body.left(cut));
            socket->flush();
            if (splitAt < 0) {
                socket->disconnectFromHost();
                return;
            }
            QTimer::singleShot(150, socket, [this, socket, cut] {
                socket->write(body.mid(cut));
                socket->disconnectFromHost();
            });
        });
    }

    QTcpServer m_server;
};

} // namespace testsupport
