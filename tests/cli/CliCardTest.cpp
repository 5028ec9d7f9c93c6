/*
 * Runs the card command of the command-line tool on temporary folders laid out like a recorder's
 * card, and checks exit status, JSON output, error text and the bytes left on disk. The fixture
 * writes a known 256-byte settings block before each test and keeps a copy, from which the tests
 * build the exact file they expect. Checksums are worked out here, apart from the program's own
 * figures. Status 1 stands for a command that was refused or failed, 2 for wrong usage, and a
 * refused command must leave the card as it was.
 */
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

testsupport::ProcessResult Card(const QStringList &args)
{
    return testsupport::RunCli(QStringList{QStringLiteral("card")} + args);
}

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here;
// tests that care ask QFile::exists as well.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole content, so a longer file shrinks to the new bytes. A failed ASSERT leaves
// only this helper; the calling test goes on.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// CRC-32 of bytes 0 to 251 (reflected polynomial 0xEDB88320, initial value
// and final complement 0xFFFFFFFF).
quint32 Crc(const QByteArray &block)
{
    // The loop stops before the checksum's own four bytes at 252, so storing the result does not
    // change it. The length is not checked: the block must hold at least 252 bytes.
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < 252; ++i) {
        // Where char is signed, a byte such as 0xFF would widen to 0xFFFFFFFF and disturb the
        // upper 24 bits; the cast keeps it to the low eight.
        crc ^= static_cast<unsigned char>(block[i]);
        // 0 minus the low bit is a mask: all ones when the bit is set, so the polynomial is mixed
        // in, and zero when it is clear, leaving the plain shift.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A card whose settings file has known fields, filler in every other byte, its
// checksum, a speed flag byte of 0 and a speed file beside it.
class CliCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("SETTING")));
        // Filler that is not zero makes a byte show up when a command clears or overwrites it
        // without cause.
        block = QByteArray(256, '\x5A');
        auto put32 = [this](int offset, quint32 v) { qToLittleEndian(v, block.data() + offset); };
        // Eight characters and the terminator fill bytes 42 to 50; filler follows directly, so a
        // reader that ran past the terminator would show it.
        std::memcpy(block.data() + 42, "12AB3456\0", 9);
        put32(63, 7);
        put32(67, 2);
        // This field is 16 bits wide, bytes 79 and 80; a 32-bit write would spill into the next
        // field at 81.
        qToLittleEndian<quint16>(1, block.data() + 79);
        put32(81, 1);
        put32(89, 1);
        // Contradicts the speed file written below, so a test can tell which of the two a command
        // believes.
        block[233] = 0;
        // Has to follow every other write to the block, byte 233 included, or the stored checksum
        // would not match.
        put32(252, Crc(block));
        WriteFile(config(), block);
        WriteFile(dir.filePath(QStringLiteral("speed_cancel.txt")), {});
    }
    QString config() const { return dir.filePath(QStringLiteral("SETTING/config.cfg")); }
    QString timeFile() const { return dir.filePath(QStringLiteral("SETTING/Time.cfg")); }
    QString speedFile() const { return dir.filePath(QStringLiteral("speed_cancel.txt")); }
    // Output must be a single line ending in a newline. A miss is reported but parsing goes on;
    // text that is no JSON gives an empty object, whose fields then read as 0 or an empty string.
    static QJsonObject Object(const QByteArray &out)
    {
        EXPECT_TRUE(out.endsWith('\n') && out.count('\n') == 1) << out.toStdString();
        return QJsonDocument::fromJson(out).object();
    }

    QTemporaryDir dir;
    // The settings file as SetUp wrote it. Tests alter copies, so it stays the reference for
    // "unchanged".
    QByteArray block;
};

} // namespace

TEST_F(CliCard, ShowPrintsTheBlockAsLoadingSeesIt)
{
    const auto r = Card({"show", dir.path()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = Object(r.out);
    EXPECT_EQ(o.value("vehicle_number").toString(), QStringLiteral("12AB3456"));
    EXPECT_EQ(o.value("sensitivity").toInteger(), 2);
    EXPECT_EQ(o.value("word63").toInteger(), 7);
    EXPECT_EQ(o.value("audio_recording").toInteger(), 1);
    EXPECT_EQ(o.value("speaker_volume").toInteger(), 1);
    EXPECT_EQ(o.value("video_quality").toInteger(), 1);
    EXPECT_EQ(o.value("speed_flag").toInteger(), 1) << "taken from the speed file, not byte 233";
    EXPECT_EQ(o.value("checksum_stored").toInteger(), Crc(block));
    // Loading turns byte 233 from 0 to 1 because the speed file exists, so the computed checksum
    // differs from the stored one even though the card is undamaged.
    QByteArray loaded = block;
    loaded[233] = 1;
    EXPECT_EQ(o.value("checksum_computed").toInteger(), Crc(loaded)) << "of the block as loaded";
    EXPECT_EQ(ReadFile(config()), block) << "show writes nothing";
    // The nine keys are those checked above; adding one to the output has to be matched here.
    EXPECT_EQ(o.keys().size(), 9);
}

TEST_F(CliCard, SetChangesOnlyTheNamedFieldsAndSavesLikeTheDialog)
{
    const auto r = Card({"set", dir.path(), "vehicle_number=9Z", "sensitivity=5", "speed_flag=0"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = Object(r.out);
    EXPECT_EQ(o.value("vehicle_number").toString(), QStringLiteral("9Z"));
    EXPECT_EQ(o.value("sensitivity").toInteger(), 5);
    EXPECT_EQ(o.value("word63").toInteger(), 0) << "choosing a level clears the word at 63";
    EXPECT_EQ(o.value("speed_flag").toInteger(), 0);
    EXPECT_EQ(o.value("checksum_stored").toInteger(), o.value("checksum_computed").toInteger());

    // Starting from the old block proves that filler and unnamed fields survive. Byte 233 needs no
    // edit: it was 0 and speed_flag=0 keeps it so.
    QByteArray expected = block;
    // Bytes 42 to 44 become 9, Z and the terminator, while B3456 from the old number remains in 45
    // to 49.
    std::memcpy(expected.data() + 42, "9Z\0", 3); // bytes after the terminator stay
    qToLittleEndian<quint32>(0, expected.data() + 63);
    qToLittleEndian<quint32>(5, expected.data() + 67);
    qToLittleEndian<quint32>(Crc(expected), expected.data() + 252);
    EXPECT_EQ(ReadFile(config()), expected);
    EXPECT_FALSE(QFile::exists(speedFile()));
    EXPECT_FALSE(QFile::exists(timeFile())) << "only clock writes the clock file";

    // Without a sensitivity in the same command, word63 keeps the value given; only choosing a
    // level resets it to 0.
    const auto again = Card({"set", dir.path(), "speed_flag=1", "word63=9"});
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_TRUE(QFile::exists(speedFile()));
    EXPECT_EQ(Object(again.out).value("word63").toInteger(), 9);
}

// One bad pair refuses the whole command: vehicle_number=x is fine by itself, yet must not be
// saved when word63=1e3 follows. 65536 would become 0 if cut to its 16-bit field, and both long
// numbers take 16 bytes (the Korean one in UTF-8: 6 + 2 + 3 + 5), leaving no room for a
// terminator.
TEST_F(CliCard, BadChangesLeaveTheCardAlone)
{
    // Each value just outside the range the help gives, and a number too
    // long for its field.
    for (const QStringList &pairs :
         {QStringList{"sensitivity=-1"}, QStringList{"sensitivity=0"}, QStringList{"sensitivity=6"},
          QStringList{"sensitivity=9"}, QStringList{"audio_recording=2"},
          QStringList{"audio_recording=65536"}, QStringList{"speaker_volume=4"},
          QStringList{"speaker_volume=77"}, QStringList{"video_quality=0"}, QStringList{"video_quality=3"},
          QStringList{"speed_flag=2"}, QStringList{"colour=red"}, QStringList{"video_quality"},
          QStringList{"vehicle_number=x", "word63=1e3"}, QStringList{"vehicle_number=0123456789ABCDEF"},
          QStringList{"vehicle_number=서울12가34567"}}) {
        const auto r = Card(QStringList{"set", dir.path()} + pairs);
        EXPECT_EQ(r.status, 1) << pairs.join(' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
        // Compared after each command, which also lets the loop go on without laying out the card
        // again.
        EXPECT_EQ(ReadFile(config()), block) << pairs.join(' ').toStdString();
        EXPECT_TRUE(QFile::exists(speedFile()));
    }
}

// The edges of each range are taken, and so is a number of exactly 15 bytes.
TEST_F(CliCard, SetTakesTheEdgesOfEachRange)
{
    // Repeated names are allowed and the last one wins, so one command tries both ends of a range:
    // a refused first value would fail it, and the output shows the second.
    const auto r =
        Card({"set", dir.path(), "sensitivity=1", "sensitivity=5", "audio_recording=0", "speaker_volume=0",
              "speaker_volume=3", "video_quality=1", "video_quality=2", "vehicle_number=서울12가3456"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = Object(r.out);
    EXPECT_EQ(o.value("sensitivity").toInteger(), 5);
    EXPECT_EQ(o.value("speaker_volume").toInteger(), 3);
    EXPECT_EQ(o.value("video_quality").toInteger(), 2);
    EXPECT_EQ(o.value("vehicle_number").toString(), QStringLiteral("서울12가3456"));
}

// A settings file the recorder did not write as it is (a bad checksum, too
// short, far too long) is not signed anew by set or clock unless --force;
// default replaces it with the recorder's defaults in a fresh block.
TEST_F(CliCard, ADamagedSettingsFileIsNotResignedWithoutForce)
{
    QByteArray badCrc = block;
    // Flips bits in the stored checksum only; the fields themselves are still good.
    badCrc[252] = char(badCrc[252] ^ 0x55);
    struct Case {
        const char *name;
        QByteArray bytes;
        qint64 size; // grown sparse to this size when larger than the bytes
        const char *says;
    };
    const Case cases[] = {
        {"bad checksum", badCrc, 0, "checksum"},
        {"short", block.left(100), 0, "100 bytes"},
        {"one gigabyte", block, qint64(1) << 30, "1073741824 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Used twice per case, since a forced set repairs the file and default must meet the
        // damage afresh.
        const auto place = [&] {
            WriteFile(config(), c.bytes);
            if (c.size > 0) {
                ASSERT_TRUE(QFile::resize(config(), c.size));
            }
        };
        place();
        // The large case is compared by its first 4096 bytes, and its full length separately
        // below.
        const QByteArray before = ReadFile(config()).left(4096);
        for (const QStringList &args :
             {QStringList{"set", dir.path(), "sensitivity=4"}, QStringList{"clock", dir.path()}}) {
            const auto r = Card(args);
            EXPECT_EQ(r.status, 1) << args.join(' ').toStdString();
            EXPECT_TRUE(r.out.isEmpty());
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(c.says)) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("--force")) << r.err.toStdString();
            EXPECT_EQ(QFileInfo(config()).size(), c.size > 0 ? c.size : c.bytes.size());
            EXPECT_EQ(ReadFile(config()).left(4096), before);
            // For clock this means the settings file is judged before the clock file is written.
            EXPECT_FALSE(QFile::exists(timeFile()));
        }
        const auto forced = Card({"set", dir.path(), "sensitivity=4", "--force"});
        ASSERT_EQ(forced.status, 0) << forced.err.toStdString();
        const QByteArray saved = ReadFile(config());
        // Whatever the damaged length was, 100 bytes or a gigabyte, a forced save leaves exactly
        // one block.
        ASSERT_EQ(saved.size(), 256);
        EXPECT_EQ(qFromLittleEndian<quint32>(saved.constData() + 252), Crc(saved));

        place();
        const auto fresh = Card({"default", dir.path()});
        ASSERT_EQ(fresh.status, 0) << fresh.err.toStdString();
        // Built from zeros, not from the damaged bytes: default keeps nothing of a file it cannot
        // accept, whereas a good file keeps its other bytes.
        QByteArray expected(256, '\0');
        qToLittleEndian<quint32>(3, expected.data() + 67);
        qToLittleEndian<quint16>(1, expected.data() + 79);
        qToLittleEndian<quint32>(3, expected.data() + 81);
        qToLittleEndian<quint32>(2, expected.data() + 89);
        qToLittleEndian<quint32>(Crc(expected), expected.data() + 252);
        EXPECT_EQ(ReadFile(config()), expected) << "a fresh block with the defaults";
        WriteFile(config(), block);
    }
}

TEST_F(CliCard, DefaultResetsTheDialogFieldsAndDeletesTheSpeedFile)
{
    const auto r = Card({"default", dir.path()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject o = Object(r.out);
    EXPECT_EQ(o.value("vehicle_number").toString(), QString());
    EXPECT_EQ(o.value("sensitivity").toInteger(), 3);
    EXPECT_EQ(o.value("word63").toInteger(), 0);
    EXPECT_EQ(o.value("audio_recording").toInteger(), 1);
    EXPECT_EQ(o.value("speaker_volume").toInteger(), 3);
    EXPECT_EQ(o.value("video_quality").toInteger(), 2);
    EXPECT_EQ(o.value("speed_flag").toInteger(), 0);
    EXPECT_FALSE(QFile::exists(speedFile()));
    EXPECT_FALSE(QFile::exists(timeFile()));
    const QByteArray saved = ReadFile(config());
    // All 16 bytes of the number are cleared here, unlike set, which leaves what lies after the
    // terminator.
    EXPECT_EQ(saved.mid(42, 16), QByteArray(16, '\0'));
    EXPECT_EQ(saved.mid(0, 42), block.mid(0, 42));
    // Bytes 93 to 232 run from the end of the video quality field to just before the speed flag,
    // and must still hold the filler.
    EXPECT_EQ(saved.mid(93, 140), block.mid(93, 140));
}

TEST_F(CliCard, ClockWritesTheClockFile)
{
    auto r = Card({"clock", dir.path(), "2025 02 22 06 45 54"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(ReadFile(timeFile()), QByteArray("2025 02 22 06 45 54"));
    EXPECT_TRUE(QFile::exists(speedFile())) << "the speed flag read from the card is saved back";
    // The last four bytes are left out because the save signs the block again: byte 233 has gone
    // from 0 to 1, so the checksum changes too.
    QByteArray expected = block.left(252);
    expected[233] = 1; // the speed flag as loading set it
    EXPECT_EQ(ReadFile(config()).left(252), expected);

    // With no text given, the time written cannot be known beforehand, so only its form is
    // checked.
    r = Card({"clock", dir.path()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QRegularExpression form(QStringLiteral("^\\d{4} \\d{2} \\d{2} \\d{2} \\d{2} \\d{2}$"));
    EXPECT_TRUE(form.match(QString::fromLatin1(ReadFile(timeFile()))).hasMatch())
        << ReadFile(timeFile()).toStdString();

    // The first has the right form but names a day that does not exist, so matching digits is not
    // enough; the others fail on form.
    for (const char *bad : {"2025 02 30 06 45 54", "2025-02-22 06:45:54", "now"}) {
        r = Card({"clock", dir.path(), bad});
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_TRUE(r.err.contains("clock text")) << r.err.toStdString();
    }
}

TEST_F(CliCard, ACardWithoutSettingsFails)
{
    QTemporaryDir bare;
    for (const QStringList &args :
         {QStringList{"show", bare.path()}, QStringList{"set", bare.path(), "word63=1"},
          QStringList{"clock", bare.path(), "2025 02 22 06 45 54"}}) {
        const auto r = Card(args);
        EXPECT_EQ(r.status, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("cannot read")) << r.err.toStdString();
    }
    EXPECT_TRUE(QDir(bare.path()).isEmpty()) << "nothing is created";

    // A missing folder argument is a usage error with status 2, apart from the 1 of a command that
    // ran and failed.
    const auto usage = Card({"show"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.startsWith("card: ")) << usage.err.toStdString();
    EXPECT_TRUE(usage.err.contains("usage: dashplay-cli card show DIR")) << usage.err.toStdString();
}

// A fresh card (no SETTING folder yet) gets the settings file a recorder
// writes: the defaults in an otherwise zero block, with its checksum.
TEST_F(CliCard, DefaultPreparesAFreshCard)
{
    QTemporaryDir bare;
    const auto r = Card({"default", bare.path()});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonObject saved = QJsonDocument::fromJson(r.out).object();
    EXPECT_EQ(saved["vehicle_number"].toString(), "");
    EXPECT_EQ(saved["sensitivity"].toInt(), 3);
    EXPECT_EQ(saved["video_quality"].toInt(), 2);
    EXPECT_EQ(saved["speaker_volume"].toInt(), 3);
    EXPECT_EQ(saved["audio_recording"].toInt(), 1);
    EXPECT_EQ(saved["speed_flag"].toInt(), 0);
    EXPECT_EQ(saved["checksum_stored"], saved["checksum_computed"]);

    QFile file(bare.filePath("SETTING/config.cfg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray block = file.readAll();
    ASSERT_EQ(block.size(), 256);
    EXPECT_EQ(qFromLittleEndian<quint32>(block.constData() + 67), 3u);
    EXPECT_EQ(block.mid(93, 140), QByteArray(140, '\0')) << "bytes nobody set stay zero";
    // Hidden files are listed too, so a leftover temporary file would be noticed as well as a
    // clock file.
    EXPECT_EQ(QDir(bare.filePath("SETTING")).entryList(QDir::Files | QDir::Hidden), QStringList{"config.cfg"})
        << "nothing but the settings file";

    // A plain file given where the card's folder belongs; it must be refused and stay empty.
    QFile plain(bare.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const auto notAFolder = Card({"default", plain.fileName()});
    EXPECT_EQ(notAFolder.status, 1);
    EXPECT_TRUE(notAFolder.err.startsWith("card: ")) << notAFolder.err.toStdString();
    EXPECT_EQ(QFileInfo(plain.fileName()).size(), 0);
}

// A card file that is a link, a pipe or a folder is neither followed nor
// read nor replaced: each command fails with one line that says what it is,
// and the link, its target and the card stay as they were.
TEST_F(CliCard, LinksAndPipesAmongTheCardFilesAreNeitherReadNorWritten)
{
    QTemporaryDir outside;
    const QString secret = outside.filePath("passwd");
    WriteFile(secret, "root:x:0:0:root:/root:/bin/bash\n");
    const QString elsewhere = outside.filePath("SETTING");
    ASSERT_TRUE(QDir(outside.path()).mkdir("SETTING"));
    // The linked folder holds a perfectly good settings file, so a command that followed the link
    // would succeed; failure can only come from the link itself.
    WriteFile(elsewhere + "/config.cfg", block);

    enum class Put { Link, Pipe, Folder };
    const struct Case {
        const char *what;
        const char *name; // below the card's root
        Put put;
        QString target;
        const char *kind;
        // Each list is a command and its arguments; the card's path is put in between when it
        // runs.
        QList<QStringList> commands;
    } cases[] = {
        {"settings file a link",
         "SETTING/config.cfg",
         Put::Link,
         secret,
         "a symbolic link",
         {{"show"}, {"set", "sensitivity=1"}, {"default"}, {"clock", "2025 02 22 06 45 54"}}},
        {"settings folder a link",
         "SETTING",
         Put::Link,
         elsewhere,
         "a symbolic link",
         {{"show"}, {"set", "sensitivity=1"}}},
        {"clock file a link",
         "SETTING/Time.cfg",
         Put::Link,
         secret,
         "a symbolic link",
         {{"clock", "2025 02 22 06 45 54"}}},
        {"speed file a link",
         "speed_cancel.txt",
         Put::Link,
         secret,
         "a symbolic link",
         {{"set", "speed_flag=1"}, {"set", "speed_flag=0"}}},
        {"settings file a named pipe", "SETTING/config.cfg", Put::Pipe, {}, "a named pipe", {{"show"}}},
        {"settings file a folder", "SETTING/config.cfg", Put::Folder, {}, "a folder", {{"show"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir card;
        ASSERT_TRUE(QDir(card.path()).mkdir("SETTING"));
        WriteFile(card.filePath("SETTING/config.cfg"), block);
        const QString path = card.filePath(c.name);
        // Frees the name for the link, pipe or folder. Time.cfg and the speed file do not exist
        // yet, so a remove that finds nothing is expected.
        if (QFileInfo(path).isDir())
            ASSERT_TRUE(QDir(path).removeRecursively());
        else
            QFile::remove(path);
        switch (c.put) {
        case Put::Link:
            ASSERT_TRUE(QFile::link(c.target, path));
            break;
        case Put::Pipe:
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case Put::Folder:
            ASSERT_TRUE(QDir(card.path()).mkdir(c.name));
            break;
        }
        for (const QStringList &command : c.commands) {
            QStringList args{command[0], card.path()};
            args += command.mid(1);
            SCOPED_TRACE(args.join(' ').toStdString());
            // Opening a pipe for reading normally waits until someone writes to it; the time limit
            // catches a command that tried.
            QElapsedTimer clock;
            clock.start();
            const auto r = Card(args);
            EXPECT_LT(clock.elapsed(), 20000);
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
            // The path is that of the odd entry itself: with SETTING a link, the message names
            // SETTING and not the config.cfg below it.
            EXPECT_EQ(r.err,
                      ("card: ERROR: " + path + " is " + c.kind +
                       ". A recorder's card holds only plain files and folders; it was left as it is.\n")
                          .toUtf8());
        }
        // Had a command replaced the link with a plain file or deleted it, its target would read
        // as empty.
        if (c.put == Put::Link) {
            EXPECT_EQ(QFile::symLinkTarget(path), c.target);
        }
    }
    // The targets are shared by all cases, so one check after the loop covers every command; the
    // listings also show any file created beside them.
    EXPECT_EQ(ReadFile(secret), "root:x:0:0:root:/root:/bin/bash\n");
    EXPECT_EQ(ReadFile(elsewhere + "/config.cfg"), block);
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"passwd", "SETTING"}));
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"config.cfg"});
}
