// dashplay-cli import and export killed half-way, then run again: no file
// under a final name is anything but whole, and the second run completes.

#include "SampleFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using testsupport::RunCli;

namespace
{

// Starts dashplay-cli and kills it (SIGKILL) as soon as `started` holds.
bool KillWhen(const QStringList &args, const std::function<bool()> &started)
{
    QProcess cli;
    cli.start(testsupport::BinPath("dashplay-cli"), args);
    if (!cli.waitForStarted())
        return false;
    QElapsedTimer clock;
    clock.start();
    while (!started() && cli.state() == QProcess::Running && clock.elapsed() < 60000)
        cli.waitForFinished(5); // a short poll of the files, while the program runs
    const bool caught = cli.state() == QProcess::Running;
    cli.kill();
    cli.waitForFinished();
    return caught;
}

QStringList FinalNames(const QString &root)
{
    QStringList names;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); // hidden temporary files left out
    while (it.hasNext())
        names << QDir(root).relativeFilePath(it.next());
    return names;
}

TEST(CliImport, AnImportKilledHalfWayLeavesWholeFilesOnlyAndTheNextRunCompletes)
{
    QTemporaryDir root;
    const QString card = root.filePath("card");
    ASSERT_EQ(testsupport::MakeSampleFiles({card + "/RECORD", "--seconds", "1", "--files", "2"}).size(), 4);
    ASSERT_TRUE(QDir().mkpath(card + "/EVENT"));
    for (int i = 0; i < 200; ++i) // many files, each committed on its own
        ASSERT_TRUE(
            testsupport::WriteAll(card + QStringLiteral("/EVENT/%1.bin").arg(i), QByteArray(40000, char(i))));
    const QString archive = root.filePath("archive");
    ASSERT_TRUE(QDir().mkdir(archive));

    const bool killed = KillWhen({"import", card, archive}, [&] {
        const QStringList folders = QDir(archive).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return !folders.isEmpty() && FinalNames(QDir(archive).filePath(folders[0])).size() >= 3;
    });
    EXPECT_TRUE(killed) << "the import ended before it could be killed";
    const QString folder =
        QDir(archive).filePath(QDir(archive).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0));
    for (const QString &name : FinalNames(folder))
        EXPECT_EQ(testsupport::ReadAll(QDir(folder).filePath(name)),
                  testsupport::ReadAll(QDir(card).filePath(name)))
            << name.toStdString();

    const auto again = RunCli({"import", card, archive});
    EXPECT_EQ(again.status, 0) << again.err.constData();
    EXPECT_EQ(again.out, (folder + "\n").toUtf8());
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(FinalNames(folder).size(), 204 + 2); // the card's files, SHA256SUMS and import.json
    const auto check = testsupport::Run(
        "/bin/sh", {"-c", "cd \"$1\" && sha256sum --strict -c --quiet SHA256SUMS", "sh", folder});
    EXPECT_EQ(check.status, 0) << check.out.constData() << check.err.constData();
    // The player's folder scan finds the recordings in the archive as on the card.
    EXPECT_EQ(RunCli({"scan", folder, "--pattern",
                      "year_start=0,year_end=4,month_start=4,month_end=6,day_start=6,day_end=8"})
                  .out,
              RunCli({"scan", card, "--pattern",
                      "year_start=0,year_end=4,month_start=4,month_end=6,day_start=6,day_end=8"})
                  .out.replace(card.toUtf8(), folder.toUtf8()));
}

TEST(CliImport, AnExportKilledHalfWayLeavesNothingAndTheNextRunCompletes)
{
    QTemporaryDir root;
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.filePath("data"))); // the package's signing key
    const QStringList files = testsupport::MakeSampleFiles({root.filePath("card"), "--seconds", "12"});
    ASSERT_EQ(files.size(), 2);
    const QString out = root.filePath("out");
    ASSERT_TRUE(QDir().mkdir(out));
    const QStringList args{"export", files[0], "--from", "1", "--to", "11", out, "--package", "--video"};
    const bool killed = KillWhen(args, [&] {
        // The video is under way in the staging folder.
        QDirIterator it(out, {"*_video.mp4*"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        return it.hasNext();
    });
    EXPECT_TRUE(killed) << "the export ended before it could be killed";
    EXPECT_TRUE(
        QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty()); // hidden staging only

    const auto again = RunCli(args);
    ASSERT_EQ(again.status, 0) << again.err.constData();
    const QString package = QString::fromUtf8(again.out.trimmed());
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(package).fileName()});
    const auto verify = RunCli({"verify", package});
    EXPECT_EQ(verify.status, 0) << verify.out.constData();
    // The video's encoder and settings are in the processing log.
    QString encoder;
    for (const QJsonValue &step : QJsonDocument::fromJson(testsupport::ReadAll(package + "/manifest.json"))
                                      .object()
                                      .value("steps")
                                      .toArray())
        if (step.toObject().value("step") == QLatin1String("video"))
            encoder = step.toObject().value("encoder").toString();
    EXPECT_TRUE(encoder.startsWith("libx264 preset veryfast crf 23, 1280x720, ")) << encoder.toStdString();
}

} // namespace
