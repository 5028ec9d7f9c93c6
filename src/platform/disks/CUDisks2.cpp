/*
 * Talks to the disk service with plain D-Bus messages. Listing takes one snapshot of the service's
 * objects and picks the mounted blocks whose drive or medium can be taken out; the block paths
 * found there are what the unmount, mount, format and open calls take. Those calls block the
 * thread until the reply comes, except formatting, which sends its call asynchronously and handles
 * events meanwhile, so that progress signals reach a follower object. Between calls only the bus
 * connection is kept.
 */
#include "platform/disks/CUDisks2.h"

#include "platform/ThreadEvents.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QObject>
#include <QSet>
#include <QThread>
#include <QVersionNumber>

#include <fcntl.h>

namespace platform
{

namespace
{

using InterfaceMap = QMap<QString, QVariantMap>;
using ManagedObjects = QMap<QDBusObjectPath, InterfaceMap>;

const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kManagerPath = QStringLiteral("/org/freedesktop/UDisks2/Manager");
const QString kObjectManager = QStringLiteral("org.freedesktop.DBus.ObjectManager");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");
const QString kPartition = QStringLiteral("org.freedesktop.UDisks2.Partition");
const QString kJob = QStringLiteral("org.freedesktop.UDisks2.Job");
const QString kManager = QStringLiteral("org.freedesktop.UDisks2.Manager");
constexpr int kQueryTimeoutMs = 10000;
// Calls that may wait for the user to authenticate.
constexpr int kInteractiveTimeoutMs = 5 * 60 * 1000;

QString Service()
{
    return QString::fromLatin1(CUDisks2::kService);
}

// QtDBus hands over compound values inside a variant as an unread QDBusArgument and simple ones as
// their own type; both forms end here. A property missing from a map arrives as an invalid variant
// and gives a default T.
template <typename T> T Demarshal(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return qdbus_cast<T>(value.value<QDBusArgument>());
    return value.value<T>();
}

// "ay" values hold a path with its terminating zero.
QString PathFromBytes(QByteArray bytes)
{
    if (bytes.endsWith('\0'))
        bytes.chop(1);
    return QString::fromLocal8Bit(bytes);
}

QString ObjectPath(const QVariant &value)
{
    return Demarshal<QDBusObjectPath>(value).path();
}

// One reply holds the service's objects with their interfaces and properties, so a block and the
// drive it refers to come from the same moment and need no further calls.
std::optional<ManagedObjects> GetManagedObjects(const QDBusConnection &bus, QString *error)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service(), kRoot, kObjectManager, QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = QDBusConnection(bus).call(call, QDBus::Block, kQueryTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        if (error)
            *error = reply.errorMessage();
        return std::nullopt;
    }
    return Demarshal<ManagedObjects>(reply.arguments().constFirst());
}

std::optional<RemovableDrive> DriveOf(const QString &path, const InterfaceMap &interfaces,
                                      const ManagedObjects &objects)
{
    const auto block = interfaces.constFind(kBlock);
    const auto filesystem = interfaces.constFind(kFilesystem);
    if (block == interfaces.constEnd() || filesystem == interfaces.constEnd())
        return std::nullopt;
    const QList<QByteArray> mounts =
        Demarshal<QList<QByteArray>>(filesystem->value(QStringLiteral("MountPoints")));
    if (mounts.isEmpty())
        return std::nullopt;
    RemovableDrive drive;
    drive.driveObject = ObjectPath(block->value(QStringLiteral("Drive")));
    const InterfaceMap driveInterfaces = objects.value(QDBusObjectPath(drive.driveObject));
    const QVariantMap driveProps = driveInterfaces.value(kDrive);
    // Either flag is enough: a drive that stays in place while its medium comes out (Removable
    // false, MediaRemovable true) is kept. A drive path not found among the objects reads as false
    // for both, and the block is left out.
    if (!driveProps.value(QStringLiteral("Removable")).toBool() &&
        !driveProps.value(QStringLiteral("MediaRemovable")).toBool())
        return std::nullopt;
    drive.blockObject = path;
    // The first mount point stands for the block, closed with a slash where it lacks one:
    // "/media/me/CARD" becomes "/media/me/CARD/".
    drive.root = PathFromBytes(mounts.constFirst());
    if (!drive.root.endsWith(QLatin1Char('/')))
        drive.root += QLatin1Char('/');
    drive.device = PathFromBytes(Demarshal<QByteArray>(block->value(QStringLiteral("Device"))));
    drive.label = block->value(QStringLiteral("IdLabel")).toString();
    drive.uuid = block->value(QStringLiteral("IdUUID")).toString();
    drive.size = block->value(QStringLiteral("Size")).toLongLong();
    drive.number = block->value(QStringLiteral("DeviceNumber")).toULongLong();
    return drive;
}

// Sends one call and waits without handling the thread's events. Failures, a timeout included,
// come back as an error message, so callers check the reply's type before they read its arguments.
QDBusMessage Call(const QDBusConnection &bus, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &args, int timeoutMs = kQueryTimeoutMs)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service(), path, interface, method);
    call.setArguments(args);
    // Unmounting, opening and formatting may need the user's consent
    // (polkit): let the service ask for it.
    call.setInteractiveAuthorizationAllowed(true);
    return QDBusConnection(bus).call(call, QDBus::Block, timeoutMs);
}

// Follows the service's jobs on one block while a format runs: a job appears
// as an object with the Job interface whose Objects name the block; its
// Progress changes as it works.
class JobFollower : public QObject
{
    Q_OBJECT

public:
    // Both subscriptions are made here, and their signals are delivered only when the follower's
    // thread handles its events.
    JobFollower(const QDBusConnection &bus, QString block, std::function<void(double)> progress)
        : m_bus(bus), m_block(std::move(block)), m_progress(std::move(progress))
    {
        m_bus.connect(Service(), kRoot, kObjectManager, QStringLiteral("InterfacesAdded"), this,
                      SLOT(OnInterfacesAdded(QDBusMessage)));
        // Every object's changes, from the start: a job's first changes may
        // be sent before its InterfacesAdded has been read here.
        m_bus.connect(Service(), QString(), kProperties, QStringLiteral("PropertiesChanged"), this,
                      SLOT(OnPropertiesChanged(QDBusMessage)));
    }

    ~JobFollower() override
    {
        m_bus.disconnect(Service(), kRoot, kObjectManager, QStringLiteral("InterfacesAdded"), this,
                         SLOT(OnInterfacesAdded(QDBusMessage)));
        m_bus.disconnect(Service(), QString(), kProperties, QStringLiteral("PropertiesChanged"), this,
                         SLOT(OnPropertiesChanged(QDBusMessage)));
    }

private slots:
    void OnInterfacesAdded(const QDBusMessage &message)
    {
        if (message.arguments().size() < 2)
            return;
        const QString path = ObjectPath(message.arguments().at(0));
        const InterfaceMap interfaces = Demarshal<InterfaceMap>(message.arguments().at(1));
        const auto job = interfaces.constFind(kJob);
        if (job == interfaces.constEnd())
            return;
        const QList<QDBusObjectPath> objects =
            Demarshal<QList<QDBusObjectPath>>(job->value(QStringLiteral("Objects")));
        // Jobs on other blocks are passed over, and a job announced twice is reported once.
        if (!objects.contains(QDBusObjectPath(m_block)) || m_jobs.contains(path))
            return;
        m_jobs.insert(path);
        Report(job.value());
    }

    // The subscription names no object, so changes of drives and blocks arrive too; only the Job
    // interface of a path kept in m_jobs gets through. The arguments begin with the interface name
    // and the changed properties.
    void OnPropertiesChanged(const QDBusMessage &message)
    {
        if (m_jobs.contains(message.path()) && message.arguments().size() >= 2 &&
            message.arguments().at(0).toString() == kJob)
            Report(Demarshal<QVariantMap>(message.arguments().at(1)));
    }

private:
    // A change lists just the properties that changed, so a missing Progress is normal and a
    // missing ProgressValid lets the value pass; an explicit false holds it back.
    void Report(const QVariantMap &props)
    {
        const auto progress = props.constFind(QStringLiteral("Progress"));
        if (progress == props.constEnd() || !m_progress)
            return;
        if (props.contains(QStringLiteral("ProgressValid")) &&
            !props.value(QStringLiteral("ProgressValid")).toBool())
            return;
        m_progress(qBound(0.0, progress->toDouble(), 1.0));
    }

    QDBusConnection m_bus;
    QString m_block;
    std::function<void(double)> m_progress;
    // Object paths of the jobs seen on m_block; they stay until the follower goes.
    QSet<QString> m_jobs;
};

} // namespace

CUDisks2::CUDisks2(const QDBusConnection &bus) : m_bus(bus)
{
    qDBusRegisterMetaType<InterfaceMap>();
    qDBusRegisterMetaType<ManagedObjects>();
}

// An empty list means that the service answered and nothing matched; only a failed call gives no
// list. The map is sorted by object path, so a block ending in sdb1 comes before one ending in
// sdc1.
std::optional<QList<RemovableDrive>> CUDisks2::RemovableDrives(QString *error) const
{
    const std::optional<ManagedObjects> objects = GetManagedObjects(m_bus, error);
    if (!objects)
        return std::nullopt;
    QList<RemovableDrive> drives;
    for (auto it = objects->constBegin(); it != objects->constEnd(); ++it) {
        if (std::optional<RemovableDrive> drive = DriveOf(it.key().path(), it.value(), *objects))
            drives << *drive;
    }
    return drives;
}

QString CUDisks2::Version() const
{
    const QDBusMessage reply =
        Call(m_bus, kManagerPath, kProperties, QStringLiteral("Get"), {kManager, QStringLiteral("Version")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps its result in a variant, which has to be opened before the string can
    // be read.
    return Demarshal<QDBusVariant>(reply.arguments().constFirst()).variant().toString();
}

bool CUDisks2::FormatTakesMkfsArgs() const
{
    // Compared number by number: "2.9.4" is below 2.10 although it sorts after it as text. An
    // unknown version parses as null and counts as too old.
    const QVersionNumber version = QVersionNumber::fromString(Version());
    return !version.isNull() && version >= QVersionNumber(2, 10);
}

bool CUDisks2::Unmount(const QString &blockObject, QString &error) const
{
    const QDBusMessage reply = Call(m_bus, blockObject, kFilesystem, QStringLiteral("Unmount"),
                                    {QVariantMap()}, kInteractiveTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    error = reply.errorMessage();
    return false;
}

QString CUDisks2::Mount(const QString &blockObject, QString &error, int waitMs) const
{
    // After a format the service finds the new file system only once udev
    // has probed the device; until then the block has no Filesystem.
    QDBusMessage reply;
    // `waited` counts the pauses, not the time spent in the calls. With waitMs 10000 the tries
    // come at 0, 200 and so on up to 10000, at most 51; with 0 there is a single try.
    for (int waited = 0;; waited += 200) {
        reply = Call(m_bus, blockObject, kFilesystem, QStringLiteral("Mount"), {QVariantMap()},
                     kInteractiveTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            QString root = reply.arguments().constFirst().toString();
            return root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        }
        // Only D-Bus errors of the Unknown family, such as UnknownMethod or UnknownInterface, mean
        // that the file system may still appear. Anything else, such as a refused authorization,
        // ends the loop at once, so the user is not asked repeatedly.
        if (waited >= waitMs ||
            !reply.errorName().startsWith(QLatin1String("org.freedesktop.DBus.Error.Unknown")))
            break;
        QThread::msleep(200);
    }
    error = reply.errorMessage();
    return {};
}

bool CUDisks2::Format(const QString &blockObject, const QString &type, const QVariantMap &options,
                      const std::function<void(double)> &progress, QString &error) const
{
    // Subscribed before the call goes out, so that the announcement of a short job is not missed;
    // it has to live until the wait below is over.
    JobFollower follower(m_bus, blockObject, progress);
    QDBusMessage call =
        QDBusMessage::createMethodCall(Service(), blockObject, kBlock, QStringLiteral("Format"));
    call << type << options;
    call.setInteractiveAuthorizationAllowed(true);
    // Call() would block without handling events, and the progress signals would stay queued until
    // the format was over.
    QDBusPendingCallWatcher watcher(QDBusConnection(m_bus).asyncCall(call, kFormatTimeoutMs));
    // The job's progress arrives as signals for the follower, handled here
    // on the format job's own thread while the call runs.
    HandleThreadEventsUntil([&watcher] { return watcher.isFinished(); });
    const QDBusMessage reply = watcher.reply();
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    error = reply.errorMessage();
    return false;
}

UniqueFd CUDisks2::OpenDevice(const QString &blockObject, QString &error) const
{
    const QVariantMap options{{QStringLiteral("flags"), int(O_EXCL)}};
    const QDBusMessage reply = Call(m_bus, blockObject, kBlock, QStringLiteral("OpenDevice"),
                                    {QStringLiteral("rw"), options}, kInteractiveTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        error = reply.errorMessage();
        return {};
    }
    const auto descriptor = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    // The descriptor in the reply is closed along with the objects that hold it, so the caller
    // gets a duplicate of its own. Close-on-exec keeps the device out of programs started later.
    UniqueFd fd(descriptor.isValid() ? ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1);
    if (!fd.IsValid())
        error = QStringLiteral("the service sent no device descriptor");
    return fd;
}

// A partition that starts at sector 2048 of 512 bytes gives 1048576. A failed call also gives 0,
// so the result alone does not tell a whole disk from a service that did not answer.
qint64 CUDisks2::PartitionOffset(const QString &blockObject) const
{
    const QDBusMessage reply =
        Call(m_bus, blockObject, kProperties, QStringLiteral("Get"), {kPartition, QStringLiteral("Offset")});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return Demarshal<QDBusVariant>(reply.arguments().constFirst()).variant().toLongLong();
}

} // namespace platform

#include "CUDisks2.moc"
