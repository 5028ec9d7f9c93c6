#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QRandomGenerator>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <memory>

// A tile server on 127.0.0.1 for the tile tests: answers every GET with a
// tile of its own (the PNG signature, then bytes made from the path, padded
// to the size asked for) or with the status it was told to give; one
// request per connection. It remembers what it was asked, the User-Agent of
// each request, and the most connections it had open at once.
class LocalTileServer : public QObject
{
public:
    LocalTileServer() { Start(); }
    // The server deletes its sockets with it, and each reports its end as
    // it goes: not to this object's lists, which are gone by then.
    ~LocalTileServer() override
    {
        for (QTcpSocket *socket : std::as_const(m_open))
            QObject::disconnect(socket, nullptr, this, nullptr);
        m_server.reset();
    }
    LocalTileServer(const LocalTileServer &) = delete;
    LocalTileServer &operator=(const LocalTileServer &) = delete;

    // The answer to every request from now on: `status` with its reason
    // (200 answers a tile), the body `body` (for 200: none, a tile) of type
    // `type`.
    void Answer(int status, const QByteArray &reason, const QByteArray &type = "image/png",
                const QByteArray &body = {})
    {
        m_status = status;
        m_reason = reason;
        m_type = type;
        m_body = body;
    }
    void SetCacheControl(const QByteArray &value) { m_cacheControl = value; }
    void SetTileBytes(int bytes) { m_tileBytes = bytes; }
    void SetDelay(int ms) { m_delayMs = ms; }
    // Stops answering: the port is closed, open connections dropped.
    void Stop()
    {
        // Aborted first: a socket the server deletes without a word would
        // stay in the list.
        const QList<QTcpSocket *> open = m_open;
        for (QTcpSocket *socket : open)
            socket->abort();
        m_server.reset();
    }

    // The address template of its tiles.
    QString Template() const { return QStringLiteral("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(m_port); }
    QUrl Url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

    // The tile this server answers for `path`.
    QByteArray Tile(const QString &path) const
    {
        QByteArray tile = QByteArrayLiteral("\x89PNG\r\n\x1a\n") + path.toLatin1();
        QRandomGenerator noise(qHash(path));
        while (tile.size() < m_tileBytes)
            tile += char(noise.bounded(256));
        return tile;
    }

    const QStringList &Requests() const { return m_requests; }
    const QList<QByteArray> &UserAgents() const { return m_agents; }
    const QList<QByteArray> &RawRequests() const { return m_raw; }
    int MostOpenAtOnce() const { return m_mostOpen; }

private:
    void Start()
    {
        m_server = std::make_unique<QTcpServer>();
        m_server->listen(QHostAddress::LocalHost, 0);
        m_port = m_server->serverPort();
        QObject::connect(m_server.get(), &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                Serve(socket);
        });
    }

    void Serve(QTcpSocket *socket)
    {
        m_open.append(socket);
        m_mostOpen = std::max(m_mostOpen, int(m_open.size()));
        QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_open.removeAll(socket);
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            QByteArray &request = m_buffers[socket];
            request += socket->readAll();
            if (!request.contains("\r\n\r\n"))
                return;
            const QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
            const QList<QByteArray> words = lines.value(0).split(' ');
            const QString path = QString::fromLatin1(words.value(1));
            m_requests.append(path);
            m_raw.append(request);
            for (const QByteArray &line : lines)
                if (line.toLower().startsWith("user-agent:"))
                    m_agents.append(line.mid(11).trimmed());
            m_buffers.remove(socket);
            const QByteArray body = m_status == 200 && m_body.isEmpty() ? Tile(path) : m_body;
            QByteArray answer =
                "HTTP/1.1 " + QByteArray::number(m_status) + ' ' + m_reason + "\r\nContent-Type: " + m_type +
                "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n";
            if (!m_cacheControl.isEmpty())
                answer += "Cache-Control: " + m_cacheControl + "\r\n";
            answer += "\r\n" + body;
            QTimer::singleShot(m_delayMs, socket, [socket, answer] {
                socket->write(answer);
                socket->disconnectFromHost();
            });
        });
    }

    std::unique_ptr<QTcpServer> m_server;
    quint16 m_port = 0;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QTcpSocket *> m_open;
    QStringList m_requests;
    QList<QByteArray> m_agents;
    QList<QByteArray> m_raw;
    int m_mostOpen = 0;
    int m_status = 200;
    QByteArray m_reason = "OK";
    QByteArray m_type = "image/png";
    QByteArray m_body;
    QByteArray m_cacheControl = "max-age=3600";
    int m_tileBytes = 64;
    int m_delayMs = 0;
};
