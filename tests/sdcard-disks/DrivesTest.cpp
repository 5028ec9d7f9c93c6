#include "PrivateBus.h"
#include "TestSupport.h"

#include "platform/disks/SysfsDrives.h"
#include "sdcard/drives/FindRemovableDrives.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

using platform::RemovableDrive;
using sdcard::DriveSources;

// The drive argument must equal the name of an entry in the drives list, where the removable flags
// sit. An empty mount leaves out both mount and mounted, whatever the last argument says.
QJsonObject Block(const QString &name, const QString &drive, const QString &mount, bool mounted = true)
{
    QJsonObject block{{"name", name},           {"device", "/dev/" + name},
                      {"drive", drive},         {"label", name.toUpper()},
                      {"uuid", "UUID-" + name}, {"size", double(31914983424LL)},
                      {"number", 2065}};
    if (!mount.isEmpty()) {
        block.insert("mount", mount);
        block.insert("mounted", mounted);
    }
    return block;
}

// Sources that look nowhere but the private bus and an empty sysfs.
DriveSources BusOnly(const cardtest::PrivateBus &bus, const QString &emptyFolder)
{
    // The three paths are the sysfs folder, the mount table and the device folder. The mountinfo
    // file is not created, so the files add no drives.
    DriveSources sources{bus.Connection(), {}};
    sources.sysfs = {emptyFolder, emptyFolder + "/mountinfo", emptyFolder};
    return sources;
}

class DrivesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.IsUp()) << "dbus-daemon did not start";
        ASSERT_TRUE(m_empty.isValid());
    }

    cardtest::PrivateBus m_bus;
    QTemporaryDir m_empty;
};

TEST_F(DrivesTest, OffersMountedFileSystemsOnRemovableMediaOnly)
{
    const QJsonObject parameters{
        {"drives", QJsonArray{QJsonObject{{"name", "stick"}, {"removable", true}},
                              QJsonObject{{"name", "reader"}, {"media_removable", true}},
                              QJsonObject{{"name", "ssd"}}}},
        {"blocks", QJsonArray{Block("sda2", "ssd", "/home"),                  // fixed drive
                              Block("sdb1", "stick", "/media/me/STICK"),      // removable, mounted
                              Block("sdc", "reader", "/media/me/CARD/"),      // card reader, whole card
                              Block("sdd1", "stick", "/media/me/OFF", false), // not mounted
                              Block("sde1", "reader", "")}}};                 // no file system
    ASSERT_TRUE(m_bus.StartUDisks(parameters));

    const QList<RemovableDrive> drives = sdcard::FindRemovableDrives(BusOnly(m_bus, m_empty.path()));

    ASSERT_EQ(drives.size(), 2);
    // A root ends in exactly one slash: it is added to /media/me/STICK and not doubled on
    // /media/me/CARD/.
    EXPECT_EQ(drives[0].root, "/media/me/STICK/");
    EXPECT_EQ(drives[0].device, "/dev/sdb1");
    EXPECT_EQ(drives[0].label, "SDB1");
    EXPECT_EQ(drives[0].uuid, "UUID-sdb1");
    EXPECT_EQ(drives[0].size, 31914983424LL);
    EXPECT_EQ(drives[0].blockObject, "/org/freedesktop/UDisks2/block_devices/sdb1");
    EXPECT_EQ(drives[0].driveObject, "/org/freedesktop/UDisks2/drives/stick");
    EXPECT_EQ(drives[1].root, "/media/me/CARD/");
    // The combo box text tells a card from a stick by label and size.
    EXPECT_TRUE(drives[1].DisplayText().startsWith("/media/me/CARD/  SDC  "));
    // Sizes are shown in decimal units: 31914983424 / 10^9 is 31.9, where binary units would give
    // 29.7.
    EXPECT_TRUE(drives[1].DisplayText().contains("31.9")) << drives[1].DisplayText().toStdString();

    QStringList roots;
    EXPECT_EQ(sdcard::FindRemovableDrives(roots, BusOnly(m_bus, m_empty.path())), 2);
    EXPECT_EQ(roots, (QStringList{"/media/me/STICK/", "/media/me/CARD/"}));
}

TEST_F(DrivesTest, OffersAtMostTwentySixDrives)
{
    // The counter keeps the names distinct when the letter wraps: i = 0 gives sda0 on S00, i = 26
    // gives sda26 on S26. Without the limit thirty drives would be offered.
    QJsonArray blocks;
    for (int i = 0; i < 30; ++i)
        blocks.append(Block(QStringLiteral("sd%1").arg(QChar('a' + i % 26)) + QString::number(i), "stick",
                            QStringLiteral("/media/me/S%1").arg(i, 2, 10, QChar('0'))));
    ASSERT_TRUE(m_bus.StartUDisks(
        {{"drives", QJsonArray{QJsonObject{{"name", "stick"}, {"removable", true}}}}, {"blocks", blocks}}));
    EXPECT_EQ(sdcard::FindRemovableDrives(BusOnly(m_bus, m_empty.path())).size(),
              sdcard::kMaxRemovableDrives);
}

void Write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST_F(DrivesTest, WithoutTheServiceSysfsAndTheMountTableAnswer)
{
    // No UDisks2 on the bus: the kernel's view, laid out in a folder.
    const QString root = m_empty.path();
    Write(root + "/sys/block/sda/removable", "0\n");
    Write(root + "/sys/block/sda/dev", "8:0\n");
    Write(root + "/sys/block/sda/sda1/partition", "1\n");
    Write(root + "/sys/block/sda/sda1/dev", "8:1\n");
    Write(root + "/sys/block/sdb/removable", "1\n");
    Write(root + "/sys/block/sdb/dev", "8:16\n");
    Write(root + "/sys/block/sdb/size", "62333952\n");
    Write(root + "/sys/block/sdb/sdb1/partition", "1\n");
    Write(root + "/sys/block/sdb/sdb1/dev", "8:17\n");
    Write(root + "/sys/block/sdb/sdb1/size", "62331904\n");
    Write(root + "/sys/block/sdc/removable", "1\n"); // an empty reader: nothing mounted
    Write(root + "/sys/block/sdc/dev", "8:32\n");
    // The third field ties a mount to a dev file, 8:17 to sdb1; the fourth is the folder inside
    // the file system that is mounted. The /DCIM line comes first, so taking the first match for
    // 8:17 would give the wrong root. The kernel writes a space as \040.
    Write(root + "/mountinfo",
          "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
          "30 28 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
          "41 28 8:17 /DCIM /mnt/bind rw - vfat /dev/sdb1 rw\n" // a folder of the card: not its root
          "40 28 8:17 / /media/me/MY\\040CARD rw,nosuid - vfat /dev/sdb1 rw\n");
    QDir().mkpath(root + "/dev/disk/by-label");
    QDir().mkpath(root + "/dev/disk/by-uuid");
    // udev writes a space in a label as \x20, unlike the octal form of the mount table. The target
    // sdb1 is not created, so the link dangles and must still be matched by name.
    ASSERT_TRUE(QFile::link("../../sdb1", root + "/dev/disk/by-label/MY\\x20CARD"));
    ASSERT_TRUE(QFile::link("../../sdb1", root + "/dev/disk/by-uuid/1A2B-3C4D"));

    DriveSources sources{m_bus.Connection(), {root + "/sys", root + "/mountinfo", root + "/dev"}};
    const QList<RemovableDrive> drives = sdcard::FindRemovableDrives(sources);

    ASSERT_EQ(drives.size(), 1);
    EXPECT_EQ(drives[0].root, "/media/me/MY CARD/");
    EXPECT_EQ(drives[0].device, root + "/dev/sdb1");
    EXPECT_EQ(drives[0].label, "MY CARD");
    EXPECT_EQ(drives[0].uuid, "1A2B-3C4D");
    // sysfs counts in units of 512 bytes: 62331904 * 512 is 31913934848. The partition's own size
    // is expected, not the 62333952 units of the whole sdb.
    EXPECT_EQ(drives[0].size, 62331904LL * 512);
    EXPECT_FALSE(drives[0].FromUDisks());
}

TEST_F(DrivesTest, CliListsTheRootsOneALine)
{
    ASSERT_TRUE(
        m_bus.StartUDisks({{"drives", QJsonArray{QJsonObject{{"name", "stick"}, {"removable", true}}}},
                           {"blocks", QJsonArray{Block("sdb1", "stick", "/media/me/A"),
                                                 Block("sdc1", "stick", "/media/me/B C")}}}));
    // The command line runs as a separate process and finds the system bus through this variable.
    // It is unset afterwards so that later tests do not hand on the address of a bus that is gone.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.Address().toUtf8());
    const testsupport::ProcessResult result = testsupport::RunCli({"card", "drives"});
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_EQ(result.status, 0) << result.err.toStdString();
    EXPECT_EQ(result.out, "/media/me/A/\n/media/me/B C/\n");
    EXPECT_EQ(result.err, "");
}

} // namespace
