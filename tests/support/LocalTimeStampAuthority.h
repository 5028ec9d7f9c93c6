/*
 * Makes its certificates with openssl when constructed, then answers HTTP requests one at a time
 * on a worker thread until destroyed. The constructor returns only once that thread has reported
 * its port, or at once if the certificates could not be made. Each request body goes through files
 * in the temporary folder to openssl and back as the reply. The two threads share the folder, an
 * atomic stop flag and an atomic request count.
 */
#pragma once

// An RFC 3161 time-stamping authority of the test's own: `openssl ts -reply`
// behind an HTTP server on 127.0.0.1 (an ephemeral port), with a CA and a
// time-stamping certificate made for the test. The server runs on a thread
// of its own, so a program the test runs and waits for is answered too.

#include "TestSupport.h"

#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace testsupport
{

class CLocalTimeStampAuthority
{
public:
    CLocalTimeStampAuthority()
    {
        if (!MakeCertificates())
            return;
        std::promise<quint16> port;
        std::future<quint16> listening = port.get_future();
        m_thread = std::thread([this, &port] { Serve(port); });
        // Blocks until Serve has tried to listen, so the port is settled before a test can ask for
        // Url().
        m_port = listening.get();
    }
    ~CLocalTimeStampAuthority()
    {
        // No thread exists if the certificates failed. A running one must be joined here:
        // destroying a joinable std::thread ends the program, and Serve still uses the members
        // below.
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
    }

    // Port 0 stands for both failures: certificates not made, or listening refused.
    bool IsValid() const { return m_port != 0; }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/tsa").arg(m_port); }
    // The CA that `openssl ts -verify -CAfile` takes.
    QString CaFile() const { return m_dir.filePath(QStringLiteral("ca.crt")); }
    int Requests() const { return m_requests; }

private:
    bool Openssl(const QStringList &args)
    {
        const ProcessResult r = Run(QStringLiteral("openssl"), args);
        // EXPECT, not ASSERT, because this function returns a value; the test is marked failed and
        // the caller still gets false.
        EXPECT_EQ(r.status, 0) << "openssl " << args.join(' ').toStdString() << ": " << r.err.constData();
        return r.status == 0;
    }

    bool MakeCertificates()
    {
        const QString d = m_dir.path();
        const QString config =
            QStringLiteral("[tsa]\ndefault_tsa = local\n[local]\ndir = %1\nserial = $dir/serial\n"
                           "signer_cert = $dir/tsa.crt\ncerts = $dir/ca.crt\nsigner_key = $dir/tsa.key\n"
                           "signer_digest = sha256\ndefault_policy = 1.2.3.4.1\ndigests = sha256\n"
                           "accuracy = secs:1\nordering = yes\ntsa_name = no\n"
                           "ess_cert_id_chain = no\ness_cert_id_alg = sha256\n"
                           "[ext]\nextendedKeyUsage = critical,timeStamping\n"
                           "basicConstraints = CA:FALSE\n")
                .arg(d);
        // The order matters, and && stops at the first failure: signing tsa.crt needs the CA pair,
        // the request and the [ext] section of tsa.cnf. That section gives the critical
        // timeStamping usage openssl demands of a signer.
        return WriteAll(m_dir.filePath(QStringLiteral("tsa.cnf")), config.toUtf8()) &&
               WriteAll(m_dir.filePath(QStringLiteral("serial")), "01\n") &&
               Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                        "-keyout", d + "/ca.key", "-out", d + "/ca.crt", "-subj", "/CN=Test time CA", "-days",
                        "2"}) &&
               Openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                        "-keyout", d + "/tsa.key", "-out", d + "/tsa.csr", "-subj",
                        "/CN=Test time authority"}) &&
               Openssl({"x509", "-req", "-in", d + "/tsa.csr", "-CA", d + "/ca.crt", "-CAkey", d + "/ca.key",
                        "-CAcreateserial", "-out", d + "/tsa.crt", "-days", "2", "-extfile", d + "/tsa.cnf",
                        "-extensions", "ext"});
    }

    // One request a connection: the headers, the body by its length, the
    // token made by openssl, and the connection closed.
    QByteArray Answer(const QByteArray &query)
    {
        // Counted before openssl runs, so failed requests count too, and the first uses
        // query-1.tsq and reply-1.tsr.
        ++m_requests;
        const QString d = m_dir.path();
        const QString in = d + QStringLiteral("/query-%1.tsq").arg(m_requests);
        const QString out = d + QStringLiteral("/reply-%1.tsr").arg(m_requests);
        WriteAll(in, query);
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"ts", "-reply", "-config", d + "/tsa.cnf", "-queryfile", in, "-out", out});
        const bool made = openssl.waitForFinished(30000) && openssl.exitCode() == 0;
        const QByteArray body = made ? ReadAll(out) : QByteArray();
        return (made ? QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/timestamp-reply\r\n")
                     : QByteArray("HTTP/1.1 500 Internal Server Error\r\n")) +
               "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }

    void Serve(std::promise<quint16> &port)
    {
        // Created on this thread because Qt sockets belong to the thread that makes them; the
        // blocking waits need no event loop.
        QTcpServer server;
        port.set_value(server.listen(QHostAddress::LocalHost) ? server.serverPort() : 0);
        while (!m_stop) {
            // The short wait lets an idle server notice m_stop within about 50 ms.
            if (!server.waitForNewConnection(50))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            QByteArray received;
            qsizetype headerEnd = -1, length = -1;
            while (socket->waitForReadyRead(5000)) {
                received += socket->readAll();
                headerEnd = received.indexOf("\r\n\r\n");
                if (headerEnd < 0)
                    continue;
                const QByteArray head = received.left(headerEnd).toLower();
                const qsizetype at = head.indexOf("content-length:");
                // For "content-length: 59" this skips the 15 characters of the name and yields 59.
                // With the header end at 120, reading stops at 120 + 4 + 59 = 183 bytes.
                length = at < 0 ? 0 : head.mid(at + 15).split('\r').value(0).trimmed().toLongLong();
                if (received.size() >= headerEnd + 4 + length)
                    break;
            }
            // A connection that never sent the blank line leaves both at -1 and gets no reply.
            if (headerEnd >= 0 && length >= 0) {
                socket->write(Answer(received.mid(headerEnd + 4, length)));
                socket->waitForBytesWritten(5000);
            }
            socket->disconnectFromHost();
            // The socket may already be closed, and waiting is only valid while it is not.
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(1000);
        }
    }

    QTemporaryDir m_dir;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    quint16 m_port = 0;
};

} // namespace testsupport
