#include "PrivateBus.h"
#include "TestSupport.h"

#include "sdcard/drives/CFormatWorker.h"
#include "sdcard/drives/FatVolume.h"
#include "sdcard/drives/FindRemovableDrives.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace
{

// FAT32 with 32 KiB clusters needs about 2.1 GB; the image is sparse, so
// it costs no disk and its erase (punched holes) no time.
constexpr qint64 kImageSize = 2200LL << 20;
// Junk at the start, at 1 MiB, at 1 GiB and in the last 64 KiB, so that an erase which stops early
// shows up. Several tests read the bytes at 1 MiB again to see that a refused format did not touch
// them.
const QList<qint64> kJunkOffsets{0, 1 << 20, 1LL << 30, kImageSize - (64 << 10)};

void MakeImage(const QString &path)
{
    QFile image(path);
    ASSERT_TRUE(image.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.resize(kImageSize));
    for (qint64 offset : kJunkOffsets) {
        image.seek(offset);
        image.write(QByteArray(64 << 10, '\xA5'));
    }
}

QByteArray ReadAt(const QString &path, qint64 offset, qint64 length)
{
    QFile image(path);
    if (!image.open(QIODevice::ReadOnly) || !image.seek(offset))
        return {};
    return image.read(length);
}

struct FatInfo {
    int sectorSize = 0;
    int clusterSectors = 0;
    qint64 hiddenSectors = -1;
    qint64 metadataBytes = 0; // boot sectors, FATs and the root folder's cluster
    QString label;
    QString type;
};

FatInfo ReadFatInfo(const QString &path)
{
    QProcess minfo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // mtools can reject a volume whose layout it finds odd; with this set it reports the fields
    // anyway and the checks here judge them.
    env.insert("MTOOLS_SKIP_CHECK", "1");
    minfo.setProcessEnvironment(env);
    minfo.start("minfo", {"-i", path, "::"});
    minfo.waitForFinished(10000);
    const QString text = QString::fromUtf8(minfo.readAllStandardOutput());
    // Finds a field at the start of a line and takes its digits. The optional colon and equals
    // sign let one pattern read both "sector size: 512 bytes" and "Big fatlen=550". A missing
    // field gives -1.
    auto number = [&](const QString &key) {
        const QRegularExpressionMatch m =
            QRegularExpression("^" + QRegularExpression::escape(key) + ":? ?=?\\s*(\\d+)",
                               QRegularExpression::MultilineOption)
                .match(text);
        return m.hasMatch() ? m.captured(1).toLongLong() : -1;
    };
    auto quoted = [&](const QString &key) {
        return QRegularExpression(key + "=\"([^\"]*)\"").match(text).captured(1);
    };
    FatInfo info;
    info.sectorSize = int(number("sector size"));
    info.clusterSectors = int(number("cluster size"));
    info.hiddenSectors = number("hidden sectors");
    info.label = quoted("disk label");
    info.type = quoted("disk type");
    // Added up in sectors, then turned into bytes. With 32 reserved sectors, two FATs of 550
    // sectors and 64 sectors to a cluster it is (32 + 2 * 550 + 64) * 512 = 612352. In an empty
    // volume whose root folder has the first cluster, nothing past that point is in use.
    info.metadataBytes =
        (number("reserved (boot) sectors") + number("fats") * number("Big fatlen") + info.clusterSectors) *
        info.sectorSize;
    return info;
}

bool FsckClean(const QString &path)
{
    // With -n the check reports and does not repair, so the image stays as the format left it. A
    // run that cannot start, takes over 30 seconds, crashes or finds an error counts as a failure.
    QProcess fsck;
    fsck.start("fsck.fat", {"-n", path});
    return fsck.waitForFinished(30000) && fsck.exitStatus() == QProcess::NormalExit && fsck.exitCode() == 0;
}

// Every byte the file system does not use is zero: the old junk is gone.
void ExpectFreshFat32(const QString &path, qint64 hiddenSectors = 0)
{
    EXPECT_TRUE(FsckClean(path));
    const FatInfo info = ReadFatInfo(path);
    EXPECT_EQ(info.type, "FAT32   ");
    EXPECT_EQ(info.sectorSize * info.clusterSectors, 32768);
    EXPECT_EQ(info.label, "NO NAME    "); // FAT's empty label
    EXPECT_EQ(info.hiddenSectors, hiddenSectors);
    ASSERT_GT(info.metadataBytes, 0);
    // Offset 0 is skipped, since the new boot sector lies there. Junk past the metadata must read
    // as zeros, whether it was punched out or overwritten.
    for (qint64 offset : kJunkOffsets) {
        if (offset >= info.metadataBytes) {
            EXPECT_EQ(ReadAt(path, offset, 64 << 10), QByteArray(64 << 10, '\0')) << "at " << offset;
        }
    }
    QFile image(path);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    const int fd = image.handle();
    // Walks the allocated ranges and skips the holes, which read as zeros by definition and would
    // make a scan of 2200 MiB slow. SEEK_DATA returns -1 once no data follows, which ends the
    // loop. Where the file system tracks no holes, the rest of the file is one range.
    for (off_t data = ::lseek(fd, info.metadataBytes, SEEK_DATA); data >= 0;) {
        const off_t hole = ::lseek(fd, data, SEEK_HOLE);
        const QByteArray bytes = ReadAt(path, data, hole - data);
        EXPECT_EQ(bytes.count('\0'), bytes.size()) << "data at " << data;
        data = ::lseek(fd, hole, SEEK_DATA);
    }
}

void ExpectProgressTo100(const QList<int> &percents)
{
    ASSERT_FALSE(percents.isEmpty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GE(percents.first(), 0);
    EXPECT_EQ(percents.last(), 100);
}

class FormatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_bus.IsUp());
        m_image = m_dir.filePath("card.img");
        MakeImage(m_image);
    }
    // The read-only mount lies inside m_dir, so it has to go before m_dir is destroyed and deletes
    // its tree. gtest runs TearDown before the members' destructors.
    void TearDown() override
    {
        if (!m_readOnlyMount.isEmpty())
            ::umount(QFile::encodeName(m_readOnlyMount).constData());
    }

    sdcard::DriveSources Sources() const
    {
        // These paths stay in the test folder, which has no mount table, so the machine's own
        // drives cannot come in through the files.
        return {m_bus.Connection(), {m_dir.path(), m_dir.filePath("none"), m_dir.path()}};
    }

    QTemporaryDir m_dir;
    cardtest::PrivateBus m_bus;
    QString m_image;
    QString m_readOnlyMount;
};

TEST_F(FormatTest, ImageFileBecomesAnEmptyFat32WithLargeClusters)
{
    ASSERT_TRUE(m_bus.StartLogind());
    sdcard::CFormatWorker worker(Sources());
    worker.SetForce(true); // the image holds junk, to show it is all erased
    QList<int> percents;
    ASSERT_TRUE(worker.FormatPath(m_image, [&](int p) { percents << p; })) << worker.Error().toStdString();
    ExpectFreshFat32(m_image);
    ExpectProgressTo100(percents);
    EXPECT_EQ(QFileInfo(m_image).size(), kImageSize);
    // Inhibit takes what, who, why and mode, in that order. The mode must be block, as delay would
    // hold off sleep for a short time only and a format can take longer.
    const QVariantList inhibit =
        m_bus.CallArgs("org.freedesktop.login1", "/org/freedesktop/login1", "Inhibit");
    ASSERT_EQ(inhibit.size(), 4);
    EXPECT_EQ(inhibit[0], "sleep");
    EXPECT_EQ(inhibit[3], "block");
}

TEST_F(FormatTest, WriteProtectedImageFails)
{
    // Root writes through file permissions; a read-only mount stops it.
    const QString guarded = m_dir.filePath("guarded");
    QDir().mkpath(guarded);
    if (::mount(QFile::encodeName(m_dir.path()).constData(), QFile::encodeName(guarded).constData(), nullptr,
                MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "no bind mounts here";
    // Recorded before the remount, so that TearDown removes the bind mount even if the next step
    // skips the test.
    m_readOnlyMount = guarded;
    // Linux ignores the read-only flag while a bind mount is being made, hence this second call
    // that remounts it.
    if (::mount(nullptr, QFile::encodeName(guarded).constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                nullptr) != 0)
        GTEST_SKIP() << "no read-only bind mounts here";

    sdcard::CFormatWorker worker(Sources());
    // Force is not set although the image holds junk, so the write protection must be what gets
    // reported. The empty callback shows that progress is optional.
    EXPECT_FALSE(worker.FormatPath(guarded + "/card.img", {}));
    EXPECT_TRUE(worker.Error().contains("Read-only")) << worker.Error().toStdString();
    EXPECT_EQ(ReadAt(m_image, 1 << 20, 4), "\xA5\xA5\xA5\xA5");
}

TEST_F(FormatTest, CliFormatsWithYesAndRefusesWithoutATerminal)
{
    const testsupport::ProcessResult refused = testsupport::RunCli({"card", "format", m_image});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("not formatted")) << refused.err.toStdString();
    EXPECT_EQ(ReadAt(m_image, 1 << 20, 4), "\xA5\xA5\xA5\xA5");

    // It holds more than zeros: formatted only when forced.
    const testsupport::ProcessResult kept = testsupport::RunCli({"card", "format", m_image, "--yes"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_TRUE(
        kept.err.contains("it holds data (the first byte that is not zero at offset 0); give --force"))
        << kept.err.toStdString();
    EXPECT_EQ(ReadAt(m_image, 1 << 20, 4), "\xA5\xA5\xA5\xA5");

    const testsupport::ProcessResult done =
        testsupport::RunCli({"card", "format", m_image, "--yes", "--force"});
    EXPECT_EQ(done.status, 0) << done.err.toStdString();
    // Progress goes to stderr, so stdout stays empty even on success. Qt's own D-Bus warnings must
    // not get mixed into what the user sees.
    EXPECT_EQ(done.out, "");
    EXPECT_TRUE(done.err.endsWith("100%\n")) << done.err.toStdString();
    EXPECT_FALSE(done.err.contains("QDBus")) << done.err.toStdString();
    ExpectFreshFat32(m_image);

    const testsupport::ProcessResult missing =
        testsupport::RunCli({"card", "format", m_dir.filePath("absent.img"), "--yes"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.startsWith("card: ")) << missing.err.toStdString();
}

// A loop device over an image file, detached when it goes; empty where
// loop devices cannot be set up.
class LoopDevice
{
public:
    explicit LoopDevice(const QString &image)
    {
        QProcess losetup;
        // -f picks a free device and --show prints its name. Where that is not permitted losetup
        // fails and m_device stays empty, which a user of this class has to test for.
        losetup.start("losetup", {"-f", "--show", image});
        if (losetup.waitForFinished(10000) && losetup.exitCode() == 0)
            m_device = QString::fromUtf8(losetup.readAllStandardOutput()).trimmed();
    }
    ~LoopDevice()
    {
        // An object in a test body is destroyed before the fixture, so the device is detached
        // before m_dir deletes the image under it.
        if (!m_device.isEmpty())
            QProcess::execute("losetup", {"-d", m_device});
    }
    const QString &Device() const { return m_device; }

private:
    QString m_device;
};

// Everything that may not be formatted is refused before a byte is written:
// one line on stderr, the exit status 1, every marker byte in place.
TEST_F(FormatTest, CliRefusesWhatMayNotBeFormattedBeforeWritingAByte)
{
    const QByteArray marker(4096, '\xA5');
    // Marks the start and, in files over 8192 bytes, the middle. The first mark is cut to the
    // file's size, as a full 4096 bytes would make the 14-byte image grow. EXPECT is used because
    // ASSERT cannot stand in a lambda that returns a value.
    const auto makeImage = [&](const QString &name, qint64 size) {
        const QString path = m_dir.filePath(name);
        QFile image(path);
        EXPECT_TRUE(image.open(QIODevice::WriteOnly));
        EXPECT_TRUE(image.resize(size));
        image.write(marker.left(int(qMin<qint64>(size, marker.size()))));
        if (size > 2 * marker.size()) {
            image.seek(size / 2);
            image.write(marker);
        }
        return path;
    };
    const auto intact = [&](const QString &path, qint64 size) {
        EXPECT_EQ(QFileInfo(path).size(), size) << path.toStdString();
        EXPECT_EQ(ReadAt(path, 0, marker.size()), marker.left(int(qMin<qint64>(size, marker.size()))));
        if (size > 2 * marker.size()) {
            EXPECT_EQ(ReadAt(path, size / 2, marker.size()), marker);
        }
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_dir.filePath("pipe")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("folder"));

    // The third size sits right at the limit: 2147700736 / 32768 gives 65542 whole clusters, and
    // the boot sectors and two FATs take up about 17 of them, which leaves roughly the 65,525 that
    // FAT32 needs.
    const struct {
        const char *what;
        qint64 size; // of an image made for the case; 0: none
        QString target;
        const char *says;
    } cases[] = {
        {"14 bytes", 14, m_dir.filePath("tiny.img"), "too few for FAT32"},
        {"100 MiB", 100 << 20, m_dir.filePath("small.img"), "too few for FAT32"},
        // mkfs.fat's rounding leaves fewer than 65,525 clusters here.
        {"just short of FAT32", 2147700736, m_dir.filePath("short.img"), "too few for FAT32"},
        {"a named pipe", 0, m_dir.filePath("pipe"), "is a named pipe, not an image file"},
        {"a folder", 0, m_dir.filePath("folder"), "is a folder, not an image file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.size > 0)
            makeImage(QFileInfo(c.target).fileName(), c.size);
        // Refused with its reason before any question, --yes or not.
        for (const QStringList &yes : {QStringList{"--yes"}, QStringList{}}) {
            // Opening a named pipe for reading blocks until a writer comes, so a run that opened
            // it before looking at its type would hang. The clock catches that.
            QElapsedTimer clock;
            clock.start();
            const testsupport::ProcessResult r =
                testsupport::RunCli(QStringList{"card", "format", c.target} + yes, {}, 30000);
            EXPECT_LT(clock.elapsed(), 20000);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.startsWith("card: ")) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains("mkfs.fat")) << r.err.toStdString();
        }
        // The pipe and the folder have size 0 and are left out: they hold no marker, and ReadAt
        // would block on the pipe.
        if (c.size > 0)
            intact(c.target, c.size);
    }

    // A block device that the drive search does not offer as removable (a
    // loop device, as a fixed disk is) is never formatted, nor is an image
    // that backs one.
    const QString looped = makeImage("looped.img", kImageSize);
    const LoopDevice loop(looped);
    if (loop.Device().isEmpty())
        GTEST_SKIP() << "no loop devices here";
    // Writes to the loop device end up in its image, so checking the image covers both targets.
    for (const QString &target : {loop.Device(), looped}) {
        SCOPED_TRACE(target.toStdString());
        const testsupport::ProcessResult r = testsupport::RunCli({"card", "format", target, "--yes"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(target == looped ? "in use as a loop device" : "is not a removable drive"))
            << r.err.toStdString();
        intact(looped, kImageSize);
    }
}

TEST(FatVolume, MkfsOutputBecomesOneLineWithoutItsBanner)
{
    // The banner line is dropped, but an error that starts with the same program name is kept. The
    // other lines are trimmed, empty ones left out and the rest joined with a semicolon.
    EXPECT_EQ(sdcard::fatvolume::MkfsMessage("mkfs.fat 4.2 (2021-01-31)\nmkfs.fat: unable to open /x: "
                                             "Read-only file system\n"),
              "mkfs.fat: unable to open /x: Read-only file system");
    EXPECT_EQ(sdcard::fatvolume::MkfsMessage("mkfs.fat 4.2 (2021-01-31)\nfirst\n\n  second  \n"),
              "first; second");
    EXPECT_EQ(sdcard::fatvolume::MkfsMessage("mkfs.fat 4.2 (2021-01-31)\n"), "");
}

// The UDisks2 stand-in with one card reader holding `image`.
QJsonObject OneCard(const QString &version, const QString &image, const QString &fail = {})
{
    QJsonObject block{{"name", "sdb1"},  {"device", "/dev/sdb1"}, {"drive", "reader"},
                      {"label", "CARD"}, {"uuid", "1A2B-3C4D"},   {"size", double(kImageSize)},
                      {"number", 2065},  {"offset", 1048576},     {"mount", "/media/me/CARD"},
                      {"image", image}};
    if (!fail.isEmpty())
        block.insert("fail", fail);
    return {{"version", version},
            {"drives", QJsonArray{QJsonObject{{"name", "reader"}, {"media_removable", true}}}},
            {"blocks", QJsonArray{block}}};
}

const QString kUDisks = "org.freedesktop.UDisks2";
// Ends in the block name that OneCard gives; the two must change together, or the calls are looked
// up on the wrong object.
const QString kBlockPath = "/org/freedesktop/UDisks2/block_devices/sdb1";

TEST_F(FormatTest, ServiceFormatsWithItsJobsProgressAndMountsAgain)
{
    ASSERT_TRUE(m_bus.StartUDisks(OneCard("2.10.1", m_image)));
    ASSERT_TRUE(m_bus.StartLogind());
    const QList<platform::RemovableDrive> drives = sdcard::FindRemovableDrives(Sources());
    ASSERT_EQ(drives.size(), 1);

    sdcard::CFormatWorker worker(Sources());
    QList<int> percents;
    ASSERT_TRUE(worker.FormatDrive(drives[0], [&](int p) { percents << p; })) << worker.Error().toStdString();

    EXPECT_EQ(percents, (QList<int>{0, 24, 49, 74, 99, 100}));
    EXPECT_EQ(m_bus.CallNames(kUDisks, kBlockPath), (QStringList{"Unmount", "Format", "Mount"}));
    const QVariantList format = m_bus.CallArgs(kUDisks, kBlockPath, "Format");
    ASSERT_EQ(format.size(), 2);
    EXPECT_EQ(format[0], "vfat");
    const QVariantMap options = format[1].toMap();
    EXPECT_EQ(options.value("label"), "");
    EXPECT_EQ(options.value("erase"), "zero");
    // The 32 KiB clusters come from -s 64, as 64 sectors of 512 bytes make 32768. Each argument
    // and its value are separate strings in the list.
    EXPECT_EQ(options.value("mkfs-args").toStringList(), (QStringList{"-F", "32", "-s", "64"}));
    EXPECT_EQ(worker.MountedRoot(), "/media/me/CARD/");
    EXPECT_TRUE(m_bus.CallNames("org.freedesktop.login1", "/org/freedesktop/login1").contains("Inhibit"));
}

TEST_F(FormatTest, FailedJobIsAFailureAndTheCardIsMountedAgain)
{
    ASSERT_TRUE(m_bus.StartUDisks(OneCard("2.10.1", m_image, "Error erasing device: write protected")));
    const QList<platform::RemovableDrive> drives = sdcard::FindRemovableDrives(Sources());
    ASSERT_EQ(drives.size(), 1);

    sdcard::CFormatWorker worker(Sources());
    QList<int> percents;
    EXPECT_FALSE(worker.FormatDrive(drives[0], [&](int p) { percents << p; }));
    EXPECT_TRUE(worker.Error().contains("write protected")) << worker.Error().toStdString();
    EXPECT_FALSE(percents.contains(100));
    // The card was unmounted for the format, so Mount must follow even when the job fails, or the
    // user is left with a card that seems to have vanished.
    EXPECT_EQ(m_bus.CallNames(kUDisks, kBlockPath), (QStringList{"Unmount", "Format", "Mount"}));
}

TEST_F(FormatTest, OlderServiceOpensTheDeviceAndTheFormatIsOurs)
{
    // Before 2.10 the service cannot be told the cluster size: it opens the
    // device for us and mkfs.fat's file system is written through that.
    ASSERT_TRUE(m_bus.StartUDisks(OneCard("2.9.4", m_image)));
    const QList<platform::RemovableDrive> drives = sdcard::FindRemovableDrives(Sources());
    ASSERT_EQ(drives.size(), 1);

    sdcard::CFormatWorker worker(Sources());
    QList<int> percents;
    ASSERT_TRUE(worker.FormatDrive(drives[0], [&](int p) { percents << p; })) << worker.Error().toStdString();

    // 2.9.4 must count as older than 2.10, which needs the parts compared as numbers: as text,
    // 2.10 sorts first. No Format call may appear on this path.
    EXPECT_EQ(m_bus.CallNames(kUDisks, kBlockPath), (QStringList{"Unmount", "OpenDevice", "Mount"}));
    // The image plays a partition that starts 1048576 bytes into the disk, so its boot sector must
    // record 2048 hidden sectors. An image formatted as a plain file has 0.
    ExpectFreshFat32(m_image, 1048576 / 512);
    ExpectProgressTo100(percents);
}

TEST_F(FormatTest, SwappedOrRemovedCardIsNeverTouched)
{
    ASSERT_TRUE(m_bus.StartUDisks(OneCard("2.10.1", m_image)));
    const QList<platform::RemovableDrive> drives = sdcard::FindRemovableDrives(Sources());
    ASSERT_EQ(drives.size(), 1);

    // Another card in the same reader: same device, another volume serial.
    m_bus.Mock(kUDisks, kBlockPath, "UpdateProperties",
               {"org.freedesktop.UDisks2.Block", QVariantMap{{"IdUUID", QString("9999-0000")}}});
    // drives[0] is still the entry listed before the change, with the serial 1A2B-3C4D. The worker
    // has to compare it with what the service reports now, not trust the list.
    sdcard::CFormatWorker worker(Sources());
    EXPECT_FALSE(worker.FormatDrive(drives[0], {}));
    EXPECT_TRUE(worker.Error().contains("another medium")) << worker.Error().toStdString();

    m_bus.Mock(kUDisks, "/org/freedesktop/UDisks2", "RemoveObject", {kBlockPath});
    EXPECT_FALSE(worker.FormatDrive(drives[0], {}));
    EXPECT_TRUE(worker.Error().contains("no longer")) << worker.Error().toStdString();

    // A drive the list never offered is refused the same way.
    platform::RemovableDrive made = drives[0];
    // The copy keeps the serial, label and root of the real card; just the block object and the
    // device point elsewhere.
    made.blockObject = "/org/freedesktop/UDisks2/block_devices/sda";
    made.device = "/dev/sda";
    EXPECT_FALSE(worker.FormatDrive(made, {}));

    EXPECT_EQ(ReadAt(m_image, 1 << 20, 4), "\xA5\xA5\xA5\xA5");
}

// What an image file holds decides whether it is formatted unasked: only
// zeros (a new image, sparse or written) are.
TEST_F(FormatTest, OnlyAnImageOfZerosIsFormattedUnforced)
{
    const auto image = [&](const char *name, const std::vector<std::pair<qint64, QByteArray>> &bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(kImageSize));
        for (const auto &[at, what] : bytes)
            EXPECT_TRUE(file.seek(at) && file.write(what) == what.size());
        return path;
    };
    QByteArray boot(512, '\0');
    // FAT, exFAT and MBR sectors share this signature in bytes 510 and 511, so other fields must
    // tell them apart: the type name at byte 82 for FAT32, the name at byte 3 for exFAT, and for
    // an MBR the partition entries from byte 446, each with its type in byte 4.
    boot[510] = char(0x55);
    boot[511] = char(0xAA);
    QByteArray fat32 = boot, exfat = boot, mbr = boot;
    fat32.replace(82, 8, "FAT32   ");
    exfat.replace(3, 8, "EXFAT   ");
    mbr[446 + 4] = 0x0C; // a FAT32 partition
    // The GPT header sits in the second sector, hence byte 512. The data case has a single byte
    // just past the middle, at 1153433603, which a look at the start and the end alone would miss.
    const struct {
        QString path;
        const char *found; // empty: formatted
    } cases[] = {
        {image("sparse.img", {}), ""},
        {image("zeros.img", {{0, QByteArray(1 << 20, '\0')}}), ""},
        {image("fat.img", {{0, fat32}}), "a FAT volume"},
        {image("exfat.img", {{0, exfat}}), "an exFAT volume"},
        {image("mbr.img", {{0, mbr}}), "an MBR partition table"},
        {image("gpt.img", {{512, "EFI PART"}}), "a GPT partition table"},
        {image("data.img", {{kImageSize / 2 + 3, "x"}}), "data (the first byte that is not zero at offset"},
    };
    for (const auto &c : cases) {
        sdcard::CFormatWorker worker(Sources());
        if (!*c.found) {
            EXPECT_TRUE(worker.CheckPath(c.path)) << worker.Error().toStdString();
            continue;
        }
        EXPECT_FALSE(worker.CheckPath(c.path)) << c.path.toStdString();
        EXPECT_TRUE(worker.Error().contains(QStringLiteral("it holds ") + c.found))
            << worker.Error().toStdString();
        // Force lifts the refusal even on a worker that has already given one for the same path.
        worker.SetForce(true);
        EXPECT_TRUE(worker.CheckPath(c.path)) << worker.Error().toStdString();
    }
}

} // namespace
