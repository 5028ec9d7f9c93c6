/*
 * Tests how CVarokConfig reads, changes and saves a card's 256-byte settings block, its clock text
 * and the file that serves as a speed flag. The Card tests work on a temporary directory with a
 * SETTING folder and look at the files left there, while the CSDConfig tests use only the block in
 * memory or a QIODevice. Messages meant for the user land in a RecordingSink, so a test can
 * require an exact list or none. Expected checksums come from a separate bitwise CRC, and file
 * contents from a generator that repeats the same bytes on each call.
 */
#include "sdcard/CVarokConfig.h"
#include "sdcard/CardFileError.h"
#include "sdcard/CardMessageSink.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ostream>

// Stands in the global namespace beside QString, because GoogleTest finds it by argument-dependent
// lookup. Failed comparisons then print the text itself.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace
{

// Keeps the messages in the order they were shown, duplicates included.
struct RecordingSink : CardMessageSink {
    QStringList messages;
    void ShowFileError(const QString &message) override { messages << message; }
};

// Bitwise CRC-32 (reflected polynomial 0xEDB88320, initial value and final
// complement 0xFFFFFFFF), independent of zlib.
quint32 ReferenceCrc32(const unsigned char *data, size_t size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        // Each byte enters at the low end and is shifted out bit by bit. If the low bit is 1, 0u -
        // 1 is all ones and lets the polynomial through; if it is 0, the mask is 0 and only the
        // shift remains.
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The fixed seed makes every call give the same sequence, so a block of 300 bytes begins with the
// same 256 bytes as the default one.
QByteArray PatternedBlock(int size = CSDConfig::kBlockSize)
{
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 12345;
    for (char &b : bytes) {
        state = state * 1103515245u + 12345u;
        // Takes the top byte of the state, since the low bits of such a generator repeat after few
        // steps.
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}

QByteArray ReadAll(const QString &path)
{
    // A file that cannot be opened gives the same empty array as an empty file, so use it where
    // the expected content is not empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT leaves only this helper, which must return void for it; the calling test
    // runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each test gets a fresh directory, which is removed together with the fixture object.
class Card : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("SETTING"))); }
    QString root() const { return dir.path(); }
    QString at(const char *relative) const { return root() + QLatin1Char('/') + QString::fromUtf8(relative); }
    QTemporaryDir dir;
    RecordingSink sink;
};

} // namespace

TEST_F(Card, SavingAnUnchangedBlockChangesOnlyTheChecksum)
{
    // The pattern's last four bytes are not the CRC of the 252 before them, which makes it a block
    // with a wrong checksum.
    const QByteArray original = PatternedBlock();
    WriteAll(at("SETTING/config.cfg"), original);
    CVarokConfig config(&sink);
    ASSERT_TRUE(config.Read(root()));
    EXPECT_NE(config.StoredChecksum(), config.ComputeChecksum()) << "a wrong stored checksum is still read";
    ASSERT_TRUE(config.Write(root()));

    const QByteArray saved = ReadAll(at("SETTING/config.cfg"));
    ASSERT_EQ(saved.size(), 256);
    // The checksum fills bytes 252 to 255, so a save without edits must leave the 252 bytes before
    // it alone.
    EXPECT_EQ(saved.left(252), original.left(252));
    const auto *bytes = reinterpret_cast<const unsigned char *>(saved.constData());
    // The checksum is stored low byte first. The cast on the last byte matters: an unsigned char
    // is promoted to int, and a value of 128 or more shifted by 24 would not fit in one.
    const quint32 crc = bytes[252] | bytes[253] << 8 | bytes[254] << 16 | quint32(bytes[255]) << 24;
    EXPECT_EQ(crc, ReferenceCrc32(bytes, 252));
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_EQ(QDir(at("SETTING")).entryList(QDir::Files), QStringList{"config.cfg"})
        << "no temporary file stays";
}

TEST(CSDConfig, ChecksumIsZlibCrc32)
{
    CVarokConfig config;
    EXPECT_EQ(config.ComputeChecksum(), ReferenceCrc32(config.Bytes().data(), 252));
    const char check[] = "123456789";
    std::copy(check, check + 9, config.Bytes().begin());
    // Clears the rest of the block, so that the sum covers nine known bytes followed by zeros.
    std::fill(config.Bytes().begin() + 9, config.Bytes().end(), 0);
    EXPECT_EQ(config.ComputeChecksum(), ReferenceCrc32(config.Bytes().data(), 252));
    // Byte 251 is the last one summed. Byte 253 lies within the stored checksum, so changing it
    // must not alter the result.
    config.Bytes()[251] ^= 1;
    config.Bytes()[253] ^= 1; // outside the checksummed range
    EXPECT_EQ(config.ComputeChecksum(), ReferenceCrc32(config.Bytes().data(), 252));
}

TEST(CSDConfig, FieldsArePackedLittleEndianAtTheirOffsets)
{
    CVarokConfig config;
    // Every byte of these values is different, so a swapped order or a field at the wrong offset
    // shows up in the comparison.
    config.SetWord63(0x11223344);
    config.SetSensitivity(0x55667788);
    config.SetAudioRecording(0x99AA);
    config.SetSpeakerVolume(0xBBCCDDEE);
    config.SetVideoQuality(0x01020304);
    config.SetSpeedFlag(1);
    // Each run starts and ends with a zero byte outside the fields, to catch a setter that writes
    // too far. In the first, offset 62 is such a guard, 63 to 66 hold 0x11223344 as 44 33 22 11,
    // 67 to 70 hold the sensitivity, and 71 is the guard behind it. The field at 63 is not
    // aligned, so a padded structure would not match.
    struct Case {
        int offset;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {62, {0x00, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0x00}},
        {78, {0x00, 0xAA, 0x99, 0xEE, 0xDD, 0xCC, 0xBB, 0x00}},
        {88, {0x00, 0x04, 0x03, 0x02, 0x01, 0x00}},
        {232, {0x00, 0x01, 0x00}},
    };
    for (const Case &c : cases)
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(config.Bytes()[c.offset + i], c.bytes[i]) << "offset " << c.offset + i;
    EXPECT_EQ(config.Word63(), 0x11223344u);
    EXPECT_EQ(config.Sensitivity(), 0x55667788u);
    EXPECT_EQ(config.AudioRecording(), 0x99AA);
    EXPECT_EQ(config.SpeakerVolume(), 0xBBCCDDEEu);
    EXPECT_EQ(config.VideoQuality(), 0x01020304u);
}

TEST(CSDConfig, VehicleNumberKeepsBytesAfterItsTerminator)
{
    CVarokConfig config;
    // The longer number goes in first, so that its tail is there to be kept.
    config.SetVehicleNumber(QStringLiteral("12AB3456"));
    config.SetVehicleNumber(QStringLiteral("9Z"));
    EXPECT_EQ(config.VehicleNumber(), QStringLiteral("9Z"));
    const QByteArray field(reinterpret_cast<const char *>(config.Bytes().data()) + 42, 16);
    // The new text and its terminator replace three bytes, 12A. What stood behind them, B3456,
    // stays in the field although the getter stops at the zero.
    EXPECT_EQ(field, QByteArray("9Z\0B3456\0\0\0\0\0\0\0\0", 16));

    // The setter stores at most 15 bytes of UTF-8 and leaves room for the terminator. In the first
    // case two syllables, a space, 12, another syllable and a space make 13 bytes, so only 34 of
    // 3456 fits. In the second, 14 letters and a three-byte character make 17; a cut at 15 would
    // split the character, so it is dropped whole.
    struct Case {
        const char *what;
        QString in;
        QString out;
    } cases[] = {
        {"hangul, 3 bytes each", QString::fromUtf8("\xEC\x84\x9C\xEC\x9A\xB8 12\xEA\xB0\x80 3456"),
         QString::fromUtf8("\xEC\x84\x9C\xEC\x9A\xB8 12\xEA\xB0\x80 34")},
        {"cut before a split character", QString::fromUtf8("abcdefghijklmn\xEA\xB0\x80"),
         QStringLiteral("abcdefghijklmn")},
        {"exactly 15 bytes", QStringLiteral("abcdefghijklmno"), QStringLiteral("abcdefghijklmno")},
        {"16 bytes", QStringLiteral("abcdefghijklmnop"), QStringLiteral("abcdefghijklmno")},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases) {
        // The same object serves all cases, so each text is written over the remains of the one
        // before.
        config.SetVehicleNumber(c.in);
        EXPECT_EQ(config.VehicleNumber(), c.out) << c.what;
    }

    // A field with no zero byte reads all 16 bytes.
    std::fill(config.Bytes().begin() + 42, config.Bytes().begin() + 58, 'A');
    EXPECT_EQ(config.VehicleNumber(), QString(16, QLatin1Char('A')));
}

TEST(CSDConfig, DefaultsTouchOnlyTheirFields)
{
    CVarokConfig config;
    // With every byte at 0xFF, a byte that SetDefaults() writes stands out from one it leaves
    // alone.
    std::fill(config.Bytes().begin(), config.Bytes().end(), 0xFF);
    config.SetDefaults();
    EXPECT_EQ(config.Word63(), 0u);
    EXPECT_EQ(config.Sensitivity(), 3u);
    EXPECT_EQ(config.VideoQuality(), 2u);
    EXPECT_EQ(config.SpeakerVolume(), 3u);
    EXPECT_EQ(config.AudioRecording(), 1u);
    EXPECT_EQ(config.SpeedFlag(), 0u);
    EXPECT_TRUE(config.VehicleNumber().isEmpty());
    // These are the bytes directly beside the fields, such as 41 and 58 around the vehicle number,
    // together with the first byte of the block and the last one before the checksum.
    for (int i : {0, 41, 58, 62, 71, 78, 85, 88, 93, 232, 234, 251})
        EXPECT_EQ(config.Bytes()[i], 0xFF) << "byte " << i;
    // Unlike SetVehicleNumber(), the defaults clear all 16 bytes of the number, not just the text
    // and its terminator.
    for (int i = 42; i < 58; ++i)
        EXPECT_EQ(config.Bytes()[i], 0) << "byte " << i;
}

TEST_F(Card, AShortFileCarriesNothingOfAnEarlierCard)
{
    WriteAll(at("SETTING/config.cfg"), PatternedBlock());
    CVarokConfig config(&sink);
    ASSERT_TRUE(config.Read(root()));
    // The same object now reads a file of three bytes. The other 253 must become zero and not keep
    // the pattern of the first read.
    WriteAll(at("SETTING/config.cfg"), QByteArray("\x01\x02\x03", 3));
    ASSERT_TRUE(config.Read(root()));
    EXPECT_EQ(config.Bytes()[0], 1);
    EXPECT_EQ(config.Bytes()[2], 3);
    for (int i = 3; i < 256; ++i)
        ASSERT_EQ(config.Bytes()[i], 0) << "byte " << i;
    // A longer file gives its first 256 bytes.
    WriteAll(at("SETTING/config.cfg"), PatternedBlock(300));
    ASSERT_TRUE(config.Read(root()));
    // The block held 1, 2, 3 and zeros before this read, so a match with the pattern proves that
    // it was filled anew.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(config.Bytes().data()), 256),
              PatternedBlock(300).left(256));
}

TEST_F(Card, MissingFilesAndFoldersFailWithoutAMessage)
{
    CVarokConfig config(&sink);
    // The SETTING folder is there, but the file in it is not. This is told by the return value
    // alone, whereas a transfer that fails with ENOENT does show a message.
    EXPECT_FALSE(config.Read(root())) << "no config.cfg";
    // An empty root stands for no card at all, and each operation has to refuse it.
    EXPECT_FALSE(config.Read(QString()));
    EXPECT_FALSE(config.Write(QString()));
    EXPECT_FALSE(config.WriteTime(QString(), QStringLiteral("2024 01 01 00 00 00")));
    EXPECT_FALSE(config.SetSpeedFile(QString(), true));
    EXPECT_FALSE(config.HasSpeedFile(QString()));

    QTemporaryDir bare; // a card without SETTING
    EXPECT_FALSE(config.Write(bare.path()));
    EXPECT_FALSE(config.WriteTime(bare.path(), QStringLiteral("2024 01 01 00 00 00")));
    EXPECT_FALSE(QFileInfo::exists(bare.path() + QStringLiteral("/SETTING"))) << "SETTING is never created";
    EXPECT_TRUE(sink.messages.isEmpty());
}

TEST_F(Card, LetterCaseOfExistingNamesIsFollowed)
{
    QTemporaryDir upper;
    // Both the folder and the file are spelled differently from the names used elsewhere in these
    // tests.
    WriteAll(upper.path() + QStringLiteral("/setting/CONFIG.CFG"), PatternedBlock());
    CVarokConfig config(&sink);
    ASSERT_TRUE(config.Read(upper.path() + QLatin1Char('/'))) << "a root with its trailing separator";
    config.SetSensitivity(5);
    ASSERT_TRUE(config.Write(upper.path()));
    ASSERT_TRUE(config.WriteTime(upper.path(), QStringLiteral("2024 03 15 14 25 30")));
    // The save went into CONFIG.CFG; a second config.cfg beside it would appear in this list.
    // Time.cfg did not exist, so it gets its usual spelling, but inside the existing lower-case
    // folder.
    EXPECT_EQ(QDir(upper.path() + QStringLiteral("/setting")).entryList(QDir::Files),
              (QStringList{"CONFIG.CFG", "Time.cfg"}));
    CVarokConfig again;
    ASSERT_TRUE(again.Read(upper.path()));
    EXPECT_EQ(again.Sensitivity(), 5u);
}

TEST_F(Card, ClockFileHoldsTheTextWithNoLineEnd)
{
    CVarokConfig config(&sink);
    // The old text is longer than the new one, so a write over its start would leave a tail
    // behind.
    WriteAll(at("SETTING/Time.cfg"), QByteArray("an older and longer clock text\r\n"));
    ASSERT_TRUE(config.WriteTime(root(), QStringLiteral("2024 03 15 14 25 30")));
    EXPECT_EQ(ReadAll(at("SETTING/Time.cfg")), QByteArray("2024 03 15 14 25 30"));

    // One-digit months, days and times are padded with zeros, which gives the text its fixed width
    // of 19 characters.
    EXPECT_EQ(CVarokConfig::ClockText(QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9))),
              QStringLiteral("2024 03 05 07 08 09"));
    // Both the form and the date must be right: 29 February passes for 2024 but not for 2023, and
    // hour 24 is refused. A line end after an otherwise good text is refused as well.
    struct Case {
        const char *text;
        bool valid;
    } cases[] = {
        {"2024 03 05 07 08 09", true},    {"2024 02 29 23 59 59", true},
        {"2023 02 29 00 00 00", false},   {"2024 03 05 24 00 00", false},
        {"2024 3 5 7 8 9", false},        {"2024-03-05 07:08:09", false},
        {"2024 03 05 07 08 09\n", false}, {"", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CVarokConfig::IsClockText(QString::fromUtf8(c.text)), c.valid) << c.text;
}

TEST_F(Card, SpeedFileIsAFlagByPresence)
{
    CVarokConfig config(&sink);
    EXPECT_FALSE(config.HasSpeedFile(root()));
    // Clearing the flag asks for a state, not for a deletion, so it succeeds when there is nothing
    // to delete.
    EXPECT_TRUE(config.SetSpeedFile(root(), false)) << "a missing file is no error";
    ASSERT_TRUE(config.SetSpeedFile(root(), true));
    EXPECT_TRUE(config.HasSpeedFile(root()));
    EXPECT_EQ(QFileInfo(at("speed_cancel.txt")).size(), 0);
    ASSERT_TRUE(config.SetSpeedFile(root(), false));
    EXPECT_FALSE(config.HasSpeedFile(root()));

    // Clearing must remove the file under the name it really has; deleting only the lower-case
    // name would leave the flag set on a case-sensitive file system.
    WriteAll(at("SPEED_CANCEL.TXT"), {});
    EXPECT_TRUE(config.HasSpeedFile(root())) << "found in another letter case";
    ASSERT_TRUE(config.SetSpeedFile(root(), false));
    EXPECT_FALSE(QFileInfo::exists(at("SPEED_CANCEL.TXT")));
    EXPECT_TRUE(sink.messages.isEmpty());
}

namespace
{

// A device whose reads and writes fail with a chosen operating-system error,
// as a card pulled or refused mid-transfer does.
class FailingDevice : public QIODevice
{
public:
    // Opened here because QIODevice refuses to read or write while closed, and the functions below
    // would not be reached.
    explicit FailingDevice(int error) : m_error(error) { open(QIODevice::ReadWrite); }

protected:
    qint64 readData(char *, qint64) override
    {
        // Set right before the return, so that the caller still finds it as the cause. An error of
        // 0 imitates a failure that gives no cause.
        errno = m_error;
        return -1;
    }
    qint64 writeData(const char *, qint64) override
    {
        errno = m_error;
        return -1;
    }

private:
    int m_error;
};

} // namespace

TEST(CSDConfig, TransferErrorsShowTheMessageOfTheirCause)
{
    // A full card and an input/output error fail without a message, while an unknown cause gets
    // the general one.
    struct Case {
        int error;
        const char *message; // empty: no message
    } cases[] = {
        {ENOENT, "ERROR: File not found"},
        {ENOTDIR, "ERROR: All or part of the path is invalid."},
        {EMFILE, "ERROR: The permitted number of open files has been exceeded."},
        {EACCES, "ERROR: The file could not be accessed."},
        {EBADF, "ERROR: Inavlid file handle."},
        {EINVAL, "ERROR: An unspecified error occurred."},
        {0, "ERROR: An unspecified error occurred."},
        {ENOSPC, ""},
        {EIO, ""},
    };
    for (const Case &c : cases) {
        RecordingSink sink;
        CVarokConfig config(&sink);
        // Filled with a value other than zero, so that the clearing before the read can be seen.
        config.Bytes().fill(7);
        FailingDevice device(c.error);
        EXPECT_FALSE(config.ReadBlock(device)) << c.error;
        EXPECT_EQ(config.Bytes()[0], 0) << "the block is zeroed before reading";
        EXPECT_FALSE(config.WriteBlock(device)) << c.error;
        // One failed read and one failed write each report once, so the same message is expected
        // twice.
        const QStringList expected =
            *c.message ? QStringList(2, QString::fromUtf8(c.message)) : QStringList();
        EXPECT_EQ(sink.messages, expected) << c.error;
    }
    // Without a system error code, the file's own Qt error decides between silence and a message.
    EXPECT_EQ(ClassifyCardFileError(0, QFileDevice::ResourceError), CardFileError::Silent);
    EXPECT_EQ(ClassifyCardFileError(0, QFileDevice::PermissionsError), CardFileError::AccessDenied);
}

TEST(CSDConfig, BlocksRoundTripThroughADevice)
{
    QByteArray bytes = PatternedBlock();
    QBuffer in(&bytes);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    CVarokConfig config;
    ASSERT_TRUE(config.ReadBlock(in));
    QByteArray written;
    QBuffer out(&written);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_TRUE(config.WriteBlock(out));
    // The last four bytes are left out because WriteBlock() puts the computed checksum there.
    EXPECT_EQ(written.left(252), bytes.left(252));
    // The write also updates the checksum in the object's own block, not only in the bytes sent
    // out.
    EXPECT_EQ(config.StoredChecksum(), config.ComputeChecksum());
}

TEST_F(Card, AFailedSaveKeepsTheOldFileWhole)
{
    const QByteArray original = PatternedBlock();
    WriteAll(at("SETTING/config.cfg"), original);
    WriteAll(at("SETTING/Time.cfg"), QByteArray("2020 01 01 00 00 00"));
    // A child process may write no file beyond 100 bytes, so the save fails
    // part-way through, as on a full card.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The size limit stays with the child, so the parent can go on writing files. The child leaves
    // through _exit(), which skips destructors; otherwise its copy of the fixture would delete the
    // directory the parent is about to examine.
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write fail with an error
        // that the code under test can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        CVarokConfig config;
        if (!config.Read(root()))
            ::_exit(4);
        config.SetSensitivity(1);
        const bool written = config.Write(root());
        // 120 characters, because a normal clock text of 19 would fit below the limit of 100
        // bytes.
        const bool timeWritten = config.WriteTime(root(), QString(120, QLatin1Char('9')));
        ::_exit(written || timeWritten ? 5 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no limit, 4: no read, 5: a save passed";
    EXPECT_EQ(ReadAll(at("SETTING/config.cfg")), original);
    EXPECT_EQ(ReadAll(at("SETTING/Time.cfg")), QByteArray("2020 01 01 00 00 00"));
    QStringList files = QDir(at("SETTING")).entryList(QDir::Files);
    // The sort compares character codes, which puts the capital T before the small c.
    files.sort();
    EXPECT_EQ(files, (QStringList{"Time.cfg", "config.cfg"})) << "no temporary file stays";
}

// What the settings dialog reads and saves: a card file that is a link is
// neither followed nor replaced, the message names it, and its target keeps
// its bytes.
TEST_F(Card, LinkedCardFilesAreLeftAloneWithAMessage)
{
    QTemporaryDir outside;
    const QString target = outside.path() + QStringLiteral("/passwd");
    // The target exists and is readable, so a read that followed the link would succeed and be
    // noticed.
    WriteAll(target, "root:x:0:0\n");
    for (const char *name : {"SETTING/config.cfg", "SETTING/Time.cfg", "speed_cancel.txt"})
        ASSERT_TRUE(QFile::link(target, at(name)));

    CVarokConfig config(&sink);
    const QString suffix = QStringLiteral(" is a symbolic link. A recorder's card holds only plain files and "
                                          "folders; it was left as it is.");
    EXPECT_FALSE(config.Read(root()));
    EXPECT_FALSE(config.Write(root()));
    EXPECT_FALSE(config.WriteTime(root(), QStringLiteral("2025 02 22 06 45 54")));
    EXPECT_FALSE(config.SetSpeedFile(root(), true));
    EXPECT_FALSE(config.SetSpeedFile(root(), false));
    // One message for each of the five refused calls, in call order. Clearing the speed flag is
    // refused too, although it would only remove the link.
    EXPECT_EQ(sink.messages, (QStringList{"ERROR: " + at("SETTING/config.cfg") + suffix,
                                          "ERROR: " + at("SETTING/config.cfg") + suffix,
                                          "ERROR: " + at("SETTING/Time.cfg") + suffix,
                                          "ERROR: " + at("speed_cancel.txt") + suffix,
                                          "ERROR: " + at("speed_cancel.txt") + suffix}));
    EXPECT_EQ(ReadAll(target), "root:x:0:0\n");
    // The entries must still be links to the same target, neither deleted nor replaced by plain
    // files.
    for (const char *name : {"SETTING/config.cfg", "SETTING/Time.cfg", "speed_cancel.txt"})
        EXPECT_EQ(QFile::symLinkTarget(at(name)), target) << name;
}
