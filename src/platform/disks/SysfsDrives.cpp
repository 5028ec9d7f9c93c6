#include "platform/disks/SysfsDrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/sysmacros.h>

namespace platform
{

namespace
{

QString ReadSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// "8:17" as a device number; 0 for anything else.
quint64 ParseDevNumber(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    bool majorOk = false;
    bool minorOk = false;
    if (parts.size() != 2)
        return 0;
    const uint major = parts[0].toUInt(&majorOk);
    const uint minor = parts[1].toUInt(&minorOk);
    return majorOk && minorOk ? makedev(major, minor) : 0;
}

// Bytes written as a backslash, `lead` and `digits` digits in `base` become
// the byte they stand for; anything else stays as it is.
QString DecodeEscapes(const QByteArray &in, QByteArrayView lead, int digits, int base)
{
    QByteArray out;
    const qsizetype escapeSize = 1 + lead.size() + digits;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + escapeSize <= in.size() && in.mid(i + 1, lead.size()) == lead) {
            bool ok = false;
            const int value = in.mid(i + 1 + lead.size(), digits).toInt(&ok, base);
            if (ok) {
                out += char(value);
                i += escapeSize - 1;
                continue;
            }
        }
        out += in[i];
    }
    return QString::fromUtf8(out);
}

// The first mount point of each device number, taken from the mount table.
// Only mounts of a file system's root count: a bind mount of a folder of the
// card is not the card's root.
QHash<quint64, QString> MountPoints(const QString &mountInfo)
{
    QHash<quint64, QString> points;
    QFile file(mountInfo);
    if (!file.open(QIODevice::ReadOnly))
        return points;
    while (!file.atEnd()) {
        const QStringList fields = QString::fromUtf8(file.readLine()).split(QLatin1Char(' '));
        if (fields.size() < 5 || fields[3] != QLatin1String("/"))
            continue;
        const quint64 number = ParseDevNumber(fields[2]);
        if (number != 0 && !points.contains(number))
            points.insert(number, DecodeMountField(fields[4]));
    }
    return points;
}

// udev names its links with "\x20"-style escapes.
QString DecodeUdevName(const QString &name)
{
    return DecodeEscapes(name.toUtf8(), "x", 2, 16);
}

// The name of the link in `folder` that points at `device`, decoded.
QString LinkTo(const QString &folder, const QString &device)
{
    const QFileInfoList links = QDir(folder).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &link : links) {
        if (link.isSymLink() && QFileInfo(link.symLinkTarget()).fileName() == QFileInfo(device).fileName())
            return DecodeUdevName(link.fileName());
    }
    return {};
}

} // namespace

QString DecodeMountField(const QString &field)
{
    return DecodeEscapes(field.trimmed().toUtf8(), "", 3, 8);
}

QList<RemovableDrive> SysfsRemovableDrives(const SysfsPaths &paths)
{
    QList<RemovableDrive> drives;
    const QHash<quint64, QString> mounts = MountPoints(paths.mountInfo);
    const QDir block(paths.sys + QStringLiteral("/block"));
    for (const QString &disk :
         block.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString diskPath = block.filePath(disk);
        if (ReadSmallFile(diskPath + QStringLiteral("/removable")) != QLatin1String("1"))
            continue;
        // The disk itself (a card without a partition table) and its partitions.
        QStringList nodes{diskPath};
        for (const QString &child : QDir(diskPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (QFile::exists(diskPath + QLatin1Char('/') + child + QStringLiteral("/partition")))
                nodes << diskPath + QLatin1Char('/') + child;
        }
        for (const QString &node : nodes) {
            RemovableDrive drive;
            drive.number = ParseDevNumber(ReadSmallFile(node + QStringLiteral("/dev")));
            const auto mount = mounts.constFind(drive.number);
            if (drive.number == 0 || mount == mounts.constEnd())
                continue;
            drive.root =
                mount.value().endsWith(QLatin1Char('/')) ? mount.value() : mount.value() + QLatin1Char('/');
            // Kernel names stand for paths below /dev with '!' for '/'.
            drive.device = paths.dev + QLatin1Char('/') +
                           QFileInfo(node).fileName().replace(QLatin1Char('!'), QLatin1Char('/'));
            drive.size = ReadSmallFile(node + QStringLiteral("/size")).toLongLong() * 512;
            drive.label = LinkTo(paths.dev + QStringLiteral("/disk/by-label"), drive.device);
            drive.uuid = LinkTo(paths.dev + QStringLiteral("/disk/by-uuid"), drive.device);
            drives << drive;
        }
    }
    return drives;
}

} // namespace platform
