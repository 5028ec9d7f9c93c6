// A card copied off into an archive: byte for byte with checksums that
// sha256sum accepts, a second run that adds nothing, the card unchanged; what
// is no regular file, and a file that changes while it is read, left out
// while the rest is copied.

#include "SampleFiles.h"
#include "TestSupport.h"
#include "evidence/CCardImport.h"
#include "sdcard/CVarokConfig.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <map>

namespace
{

using evidence::CCardImport;
using evidence::ImportOutcome;

// Every file below a folder by its relative name: its bytes' hash and time.
std::map<QString, QByteArray> Tree(const QString &root)
{
    std::map<QString, QByteArray> tree;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree[QDir(root).relativeFilePath(path)] =
            QCryptographicHash::hash(testsupport::ReadAll(path), QCryptographicHash::Sha256).toHex() + ' ' +
            QByteArray::number(QFileInfo(path).lastModified().toMSecsSinceEpoch());
    }
    return tree;
}

// A card as the recorder leaves it: recordings in RECORD, its settings.
QString MakeCard(const QString &root)
{
    const QString card = QDir(root).filePath(QStringLiteral("card"));
    EXPECT_EQ(testsupport::MakeSampleFiles({card + "/RECORD", "--seconds", "2", "--files", "2"}).size(), 4);
    QDir().mkpath(card + "/SETTING");
    CVarokConfig settings;
    settings.SetVehicleNumber(QStringLiteral("12GA3456"));
    settings.SetSensitivity(4);
    EXPECT_TRUE(settings.Write(card));
    return card;
}

TEST(CardImportTest, CopiesTheCardByteForByteAndASecondRunAddsNothing)
{
    QTemporaryDir root;
    const QString card = MakeCard(root.path());
    const QString archive = root.filePath("archive");
    ASSERT_TRUE(QDir().mkdir(archive));
    const auto before = Tree(card);

    CCardImport import;
    ImportOutcome outcome;
    QString error;
    std::int64_t last = -1, total = 0;
    ASSERT_TRUE(import.Run(
        card, archive,
        [&](std::int64_t done, std::int64_t all, const QString &) {
            last = done;
            total = all;
            return true;
        },
        outcome, error))
        << error.toStdString() << outcome.failed.join('\n').toStdString();
    EXPECT_EQ(last, total);
    // Named after the recorder's clock of the first recording; a folder has no label.
    const QString first = QDir(card + "/RECORD").entryList(QDir::Files, QDir::Name).value(0).left(15);
    EXPECT_EQ(QFileInfo(outcome.folder).fileName(), first + "_card");
    EXPECT_EQ(outcome.copied.size(), 5);
    EXPECT_TRUE(outcome.failed.isEmpty());

    auto copied = Tree(outcome.folder);
    EXPECT_EQ(copied.erase("SHA256SUMS") + copied.erase("import.json"), 2u);
    EXPECT_EQ(copied, before); // the bytes and the times
    const auto check = testsupport::Run(
        "/bin/sh", {"-c", "cd \"$1\" && sha256sum --strict -c SHA256SUMS", "sh", outcome.folder});
    EXPECT_EQ(check.status, 0) << check.out.constData() << check.err.constData();
    EXPECT_EQ(check.out.count(": OK\n"), 5);
    const QJsonObject record =
        QJsonDocument::fromJson(testsupport::ReadAll(outcome.folder + "/import.json")).object();
    EXPECT_EQ(record.value("files").toArray().size(), 5);
    EXPECT_EQ(record.value("settings_files").toArray(), QJsonArray{"SETTING/config.cfg"});
    const QJsonObject settings = record.value("card_settings").toObject();
    EXPECT_EQ(settings.value("vehicle_number").toString(), "12GA3456");
    EXPECT_EQ(settings.value("sensitivity").toInt(), 4);
    EXPECT_TRUE(settings.value("checksum_holds").toBool());
    EXPECT_EQ(record.value("imports").toArray().at(0).toObject().value("from").toString(), card);

    // Again: nothing copied, nothing changed, and a record of the second run.
    const QByteArray sums = testsupport::ReadAll(outcome.folder + "/SHA256SUMS");
    ImportOutcome again;
    ASSERT_TRUE(import.Run(card, archive, {}, again, error)) << error.toStdString();
    EXPECT_EQ(again.folder, outcome.folder);
    EXPECT_TRUE(again.copied.isEmpty());
    EXPECT_EQ(again.alreadyThere, 5);
    EXPECT_EQ(testsupport::ReadAll(outcome.folder + "/SHA256SUMS"), sums);
    EXPECT_EQ(QJsonDocument::fromJson(testsupport::ReadAll(outcome.folder + "/import.json"))
                  .object()
                  .value("imports")
                  .toArray()
                  .size(),
              2);
    EXPECT_EQ(Tree(card), before);

    // An archive on the card itself is refused before anything is written.
    ImportOutcome onCard;
    EXPECT_FALSE(import.Run(card, card + "/RECORD", {}, onCard, error));
    EXPECT_EQ(error, "the archive folder " + card + "/RECORD lies on the card; choose one elsewhere");
    EXPECT_EQ(Tree(card), before);

    // A new recording on the card: only it is copied.
    ASSERT_TRUE(testsupport::WriteAll(card + "/RECORD/99999999_999999_NF.MP4", "new"));
    ImportOutcome third;
    ASSERT_TRUE(import.Run(card, archive, {}, third, error));
    EXPECT_EQ(third.copied, QStringList{"RECORD/99999999_999999_NF.MP4"});
    EXPECT_EQ(testsupport::Run("/bin/sh",
                               {"-c", "cd \"$1\" && sha256sum --strict -c SHA256SUMS", "sh", third.folder})
                  .status,
              0);
}

TEST(CardImportTest, WhatIsNoFileAndAFileThatChangesWhileReadAreListedAndTheRestCopied)
{
    QTemporaryDir root;
    const QString card = MakeCard(root.path());
    const QString growing = card + "/RECORD/20170628_030000_NF.MP4";
    ASSERT_TRUE(testsupport::WriteAll(growing, QByteArray(3 << 20, 'g'))); // read in three pieces
    ASSERT_TRUE(QFile::link(card + "/SETTING/config.cfg", card + "/SETTING/link.cfg"));
    ASSERT_TRUE(QFile::link("/etc", card + "/etc"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(card + "/RECORD/pipe.MP4").constData(), 0600), 0);
    const QString archive = root.filePath("archive");
    ASSERT_TRUE(QDir().mkdir(archive));

    CCardImport import;
    ImportOutcome outcome;
    QString error;
    bool grown = false;
    const auto grow = [&](std::int64_t, std::int64_t, const QString &file) {
        if (file.endsWith("030000_NF.MP4") && !grown) {
            QFile f(growing);
            grown = f.open(QIODevice::Append) && f.write("more") == 4;
        }
        return true;
    };
    EXPECT_FALSE(import.Run(card, archive, grow, outcome, error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(grown);
    QStringList failed = outcome.failed;
    failed.sort();
    EXPECT_EQ(failed, (QStringList{"RECORD/20170628_030000_NF.MP4: changed while it was copied; not copied",
                                   "RECORD/pipe.MP4: is a named pipe, not copied",
                                   "SETTING/link.cfg: is a symbolic link, not copied",
                                   "etc: is a symbolic link, not copied"}));
    EXPECT_EQ(outcome.copied.size(), 5);
    EXPECT_FALSE(QFileInfo::exists(outcome.folder + "/RECORD/20170628_030000_NF.MP4"));
    EXPECT_FALSE(QFileInfo::exists(outcome.folder + "/etc"));
    // No half copy under any name.
    EXPECT_EQ(QDir(outcome.folder + "/RECORD").entryList(QDir::Files | QDir::Hidden).size(), 4);

    // Once the card is still, the next run takes it.
    ImportOutcome again;
    EXPECT_FALSE(import.Run(card, archive, {}, again, error)); // the links and the pipe stay left out
    EXPECT_EQ(again.copied, QStringList{"RECORD/20170628_030000_NF.MP4"});
    EXPECT_EQ(testsupport::ReadAll(again.folder + "/RECORD/20170628_030000_NF.MP4"),
              testsupport::ReadAll(growing));
}

} // namespace
