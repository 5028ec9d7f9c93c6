#pragma once

// A scripted HTTP server on 127.0.0.1 for the address lookup's tests.

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace testsupport
{

// A one-request HTTP server on 127.0.0.1 that answers as scripted: the status
// and the body, sent in two writes some time apart (split at `splitAt`), or
// nothing at all.
class CLocalHttpServer
{
public:
    int status = 200;
    QByteArray body;
    qsizetype splitAt = -1; // -1: the body in one write
    bool silent = false;    // accept the connection, never answer

    QByteArray request; // what the client sent, up to the end of its headers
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
    void Accept()
    {
        QTcpSocket *socket = m_server.nextPendingConnection();
        ++connections;
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            request += socket->readAll();
            if (!request.contains("\r\n\r\n"))
                return;
            if (onRequest)
                onRequest();
            if (silent)
                return;
            const QByteArray head = "HTTP/1.1 " + QByteArray::number(status) +
                                    (status == 200 ? " OK" : " Internal Server Error") +
                                    "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                                    QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
            const qsizetype cut = splitAt < 0 ? body.size() : splitAt;
            socket->write(head + body.left(cut));
            socket->flush();
            QTimer::singleShot(150, socket, [this, socket, cut] {
                socket->write(body.mid(cut));
                socket->disconnectFromHost();
            });
        });
    }

    QTcpServer m_server;
};

} // namespace testsupport
