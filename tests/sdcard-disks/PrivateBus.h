/*
 * Runs a separate dbus-daemon for a test and starts dbusmock processes that claim service names on
 * it. The constructor starts the daemon, reads the address it prints and opens a Qt connection
 * under a name of its own; it reports no failure, so IsUp() has to be checked before a service is
 * started. Both service starters go through Start(), which waits until the name is on the bus and
 * then hands the process to a map keyed by service name. CallNames() and CallArgs() search the
 * list that Calls() decodes from the mock's own log.
 */
#pragma once

// A private D-Bus for tests: its own dbus-daemon, with python3-dbusmock
// services on it that answer as UDisks2 and systemd-logind do. Header-only,
// shared by the card tests.

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <map>
#include <memory>

namespace cardtest
{

class PrivateBus
{
public:
    // The deleter of the service processes, so erasing or dropping an owning pointer also ends its
    // process. It can block for up to about four seconds: two after the polite request and two
    // after the kill.
    struct ProcessStop {
        void operator()(QProcess *p) const
        {
            p->terminate();
            if (!p->waitForFinished(2000))
                p->kill();
            // Collects the process after a kill. When the first wait succeeded, the process is no
            // longer running and this returns at once.
            p->waitForFinished(2000);
            delete p;
        }
    };

public:
    PrivateBus()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        // Without forking, the daemon stays the direct child of m_daemon, so killing that ends the
        // bus. The address goes to descriptor 1, standard output, where the loop below waits for
        // it.
        m_daemon.setArguments(
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        m_daemon.start(QIODevice::ReadOnly);
        if (!m_daemon.waitForStarted(5000))
            return;
        // Waits for a whole line, so that half an address is not taken. If no output comes in five
        // seconds the address stays empty and IsUp() is false.
        QDeadlineTimer deadline(5000);
        while (!m_daemon.canReadLine() && !deadline.hasExpired())
            m_daemon.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        // Qt keeps connections by name for the whole process, so two buses must not share one: the
        // first is card-test-bus-1, the second card-test-bus-2.
        static int serial = 0;
        m_name = QStringLiteral("card-test-bus-%1").arg(++serial);
        QDBusConnection::connectToBus(m_address, m_name);
    }

    ~PrivateBus()
    {
        // The mocks are stopped while their bus is still running, and the daemon goes last.
        m_services.clear();
        QDBusConnection::disconnectFromBus(m_name);
        m_daemon.kill();
        m_daemon.waitForFinished(2000);
    }

    bool IsUp() const { return !m_address.isEmpty() && Connection().isConnected(); }
    QString Address() const { return m_address; }
    QDBusConnection Connection() const { return QDBusConnection(m_name); }

    // The UDisks2 stand-in with `parameters` (see udisks2_mock.py); any
    // earlier one is stopped first.
    bool StartUDisks(const QJsonObject &parameters)
    {
        // The parameters travel as one compact JSON argument, with no shell between that would
        // need quoting.
        return Start(QStringLiteral("org.freedesktop.UDisks2"),
                     {QStringLiteral("--template"),
                      testsupport::DataPath(QStringLiteral("sdcard-disks/udisks2_mock.py")),
                      QStringLiteral("-p"),
                      QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
    }
    bool StartLogind()
    {
        return Start(QStringLiteral("org.freedesktop.login1"),
                     {QStringLiteral("--template"), QStringLiteral("logind")});
    }
    // Returns after the process was stopped through ProcessStop; a name that was not started is
    // ignored.
    void Stop(const QString &service) { m_services.erase(service); }

    // The methods called on a mock object so far, by name.
    QStringList CallNames(const QString &service, const QString &path) const
    {
        QStringList names;
        // Field 1 of each entry is the method name and field 2 its argument list, in the order
        // Calls() packs them.
        for (const QVariant &call : Calls(service, path))
            names << call.toList().value(1).toString();
        return names;
    }
    // The arguments of the first call of `method` on the object.
    QVariantList CallArgs(const QString &service, const QString &path, const QString &method) const
    {
        // An empty result can mean that the method was not called or that it was called without
        // arguments; CallNames() tells these apart.
        for (const QVariant &call : Calls(service, path)) {
            const QVariantList fields = call.toList();
            if (fields.value(1).toString() == method)
                return fields.value(2).toList();
        }
        return {};
    }
    // Runs a method of the mock's own interface on an object.
    QDBusMessage Mock(const QString &service, const QString &path, const QString &method,
                      const QVariantList &args)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Mock"), method);
        call.setArguments(args);
        // Blocks for up to five seconds. A failure comes back as an error message, so the caller
        // has to look at the reply's type.
        return Connection().call(call, QDBus::Block, 5000);
    }

private:
    QVariantList Calls(const QString &service, const QString &path) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, path, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("GetCalls"));
        const QDBusMessage reply = Connection().call(call, QDBus::Block, 5000);
        QVariantList calls;
        if (reply.arguments().isEmpty())
            return calls;
        // Kept const so that the reading overloads of QDBusArgument are used; the others build a
        // message.
        const QDBusArgument array = reply.arguments().constFirst().value<QDBusArgument>();
        array.beginArray();
        while (!array.atEnd()) {
            quint64 when = 0;
            QString method;
            QVariantList args;
            array.beginStructure();
            // Reading moves through the structure in order, so the time must be taken out before
            // the name.
            array >> when >> method;
            array.beginArray();
            while (!array.atEnd()) {
                QDBusVariant value;
                array >> value;
                args << Plain(value.variant());
            }
            array.endArray();
            array.endStructure();
            // The explicit QVariant keeps the three fields together as one entry. Appending the
            // bare list would add its elements one by one.
            calls << QVariant(QVariantList{when, method, args});
        }
        array.endArray();
        return calls;
    }

    // Nested D-Bus values as plain variants: maps, lists and strings.
    static QVariant Plain(const QVariant &value)
    {
        // Values that Qt has already turned into a simple type end the recursion here.
        if (value.metaType() != QMetaType::fromType<QDBusArgument>())
            return value;
        const QDBusArgument arg = value.value<QDBusArgument>();
        // Expects text keys with variant values, and unpacks each value in turn.
        if (arg.currentType() == QDBusArgument::MapType) {
            QVariantMap map;
            arg.beginMap();
            while (!arg.atEnd()) {
                QString key;
                QDBusVariant item;
                arg.beginMapEntry();
                arg >> key >> item;
                arg.endMapEntry();
                map.insert(key, Plain(item.variant()));
            }
            arg.endMap();
            return map;
        }
        if (arg.currentType() == QDBusArgument::ArrayType) {
            QVariantList list;
            arg.beginArray();
            while (!arg.atEnd())
                list << Plain(arg.asVariant());
            arg.endArray();
            return list;
        }
        return arg.asVariant();
    }

    bool Start(const QString &service, const QStringList &args)
    {
        // The old process must be gone first, or the wait below would find its name still
        // registered and succeed too early.
        m_services.erase(service);
        std::unique_ptr<QProcess, ProcessStop> process(new QProcess);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables point to the private bus, so the mock reaches it whether it asks for the
        // system or the session bus.
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->setStandardOutputFile(QProcess::nullDevice());
        // The distribution's Python has python3-dbusmock; a Python of the
        // user's own earlier in PATH may not.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStringLiteral("python3");
        process->start(python, QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + args);
        if (!process->waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(10000);
        // A started process has not yet claimed its name, so the bus is asked every 20 ms for up
        // to ten seconds. On a return of false the local pointer stops the process.
        while (!Connection().interface()->isServiceRegistered(service)) {
            if (deadline.hasExpired() || process->state() != QProcess::Running)
                return false;
            QThread::msleep(20);
        }
        m_services[service] = std::move(process);
        return true;
    }

    QProcess m_daemon;
    QString m_address;
    QString m_name;
    std::map<QString, std::unique_ptr<QProcess, ProcessStop>> m_services;
};

} // namespace cardtest
