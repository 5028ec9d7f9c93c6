// Whole exports: the evidence package with its checksums and manifest, the
// playable video, and what a cancelled or refused export leaves (nothing).

#include "../reports/WorkbookCheck.h"
#include "ExportTestSupport.h"
#include "export/CExportJob.h"
#include "export/CVideoDecoder.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/av/AvHandles.h"

#include <gtest/gtest.h>

namespace
{

using exporting::CExportJob;
using exporting::ExportOutcome;
using exporting::ExportRequest;

// Hidden entries are listed as well, so that a staging folder with a dot name cannot go unseen.
// Sorted by name, so lists can be compared directly.
QStringList Entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Lower-case hex, the form sha256sum prints, so it can be compared with the manifest and the
// workbook as text.
QByteArray Sha256(const QString &path)
{
    return QCryptographicHash::hash(testsupport::ReadAll(path), QCryptographicHash::Sha256).toHex();
}

// A request for plain clips; the tests switch on the package or the video themselves. With a
// single file, value(1) gives an empty rear path, which stands for no separate rear file.
ExportRequest Request(const QStringList &files, const QString &outDir, std::int64_t fromMs, std::int64_t toMs)
{
    ExportRequest r;
    r.recording = files.value(0);
    r.rearFile = files.value(1);
    r.fromMs = fromMs;
    r.toMs = toMs;
    r.outDir = outDir;
    r.reportTemplate = testsupport::BinPath(QStringLiteral("Report.src"));
    // The signing key of the test's own, never the user's, outside the folders the tests look at.
    static const QTemporaryDir keys;
    // The key folder is static: the requests of one run share it, and it lasts until the program
    // ends.
    r.signingKey = keys.filePath(QStringLiteral("signing-key"));
    return r;
}

TEST(ExportJobTest, ThePackageHoldsTheMomentAndChecksumsThatSha256sumAccepts)
{
    QTemporaryDir root;
    // A hit from behind at 5.0 s; separate front and rear files.
    const QStringList files =
        exporttest::MakeSample(root.path(), QStringLiteral("card"), {"--seconds", "10", "--kind", "event"});
    ASSERT_EQ(files.size(), 2);
    const QString out = root.filePath(QStringLiteral("handover"));
    ASSERT_TRUE(QDir().mkdir(out));
    // Neither end lies on a key frame. The start moves back from 3300 to 3000 ms while the end
    // stays at 7600, and the names, the manifest and the steps below must all agree on that.
    ExportRequest request = Request(files, out, 3300, 7600);
    request.package = true;
    request.exportedBy = QStringLiteral("Kim Driver");
    request.notes = QStringLiteral("Hit from behind at the lights.");

    CExportJob job;
    ExportOutcome outcome;
    QString error;
    // Starts below zero so that a first report of 0 counts as going forward.
    int lastPermille = -1;
    bool forward = true;
    ASSERT_TRUE(job.Run(
        request,
        [&](int permille, const QString &) {
            // Once a report goes back, `forward` stays false, so a single slip anywhere in the run
            // is still seen at the end.
            forward = forward && permille >= lastPermille;
            lastPermille = permille;
            return true;
        },
        outcome, error))
        << error.toStdString();
    EXPECT_TRUE(forward);
    EXPECT_EQ(lastPermille, 1000);
    EXPECT_EQ(outcome.startMs, 3000);
    EXPECT_TRUE(outcome.joltFound);
    EXPECT_EQ(outcome.momentMs, 5000);

    const QString front = QFileInfo(files[0]).completeBaseName(),
                  rear = QFileInfo(files[1]).completeBaseName();
    // Named after the moment in outcome.momentMs: 5000 ms becomes "5.0s".
    const QString package = QDir(out).filePath(front + QStringLiteral("_at_5.0s"));
    EXPECT_EQ(outcome.written, QStringList{package});
    EXPECT_EQ(Entries(out), QStringList{QFileInfo(package).fileName()}); // no staging folder left
    QStringList entries = Entries(package);
    entries.sort();
    // Clip names carry the real start and the end asked for, 3.0 to 7.6 s. The stills are taken at
    // the moment and one second to either side, from each camera.
    QStringList expected{front + "_3.0-7.6s.MP4", "ORIGINALS.sha256", "SHA256SUMS",     "SHA256SUMS.sig",
                         "front_4.0s.jpg",        "front_5.0s.jpg",   "front_6.0s.jpg", "manifest.json",
                         rear + "_3.0-7.6s.MP4",  "rear_4.0s.jpg",    "rear_5.0s.jpg",  "rear_6.0s.jpg",
                         "report.xlsx",           "route.gpx",        "signer.pub"};
    // Both lists are sorted by the same rule, so the comparison is about which files exist and not
    // about how a folder listing orders upper and lower case.
    expected.sort();
    EXPECT_EQ(entries, expected);

    // The package checks on its own, moved to a folder of the receiver's, and
    // no file of it names a folder of the sender's machine.
    const QString received = root.filePath(QStringLiteral("received"));
    ASSERT_TRUE(QDir().mkdir(received));
    ASSERT_EQ(testsupport::Run(QStringLiteral("cp"), {"-r", package, received}).status, 0);
    const QString copy = QDir(received).filePath(QFileInfo(package).fileName());
    // The list holds relative names, so the check has to run inside the copy. The path goes in as
    // $1 rather than into the script text, so special characters in it do no harm. --strict also
    // fails on a badly formed line.
    const auto check = testsupport::Run(QStringLiteral("/bin/sh"),
                                        {"-c", "cd \"$1\" && sha256sum --strict -c SHA256SUMS", "sh", copy});
    EXPECT_EQ(check.status, 0) << check.out.constData() << check.err.constData();
    // With the 15 entries expected above, 13 lines must say OK. A file left out of the list would
    // not make sha256sum fail, but it would make this count too low.
    EXPECT_EQ(check.out.count(": OK\n"), entries.size() - 2)
        << check.out.constData(); // all but the list and its signature
    // The second list covers the untouched recordings, so it is checked from the card's folder,
    // with the list itself read from the received copy.
    const auto originalsCheck = testsupport::Run(
        QStringLiteral("/bin/sh"), {"-c", "cd \"$1\" && sha256sum --strict -c \"$2/ORIGINALS.sha256\"", "sh",
                                    QFileInfo(files[0]).path(), copy});
    EXPECT_EQ(originalsCheck.status, 0) << originalsCheck.out.constData() << originalsCheck.err.constData();
    EXPECT_EQ(originalsCheck.out.count(": OK\n"), 2) << originalsCheck.out.constData();
    for (const QString &name : entries)
        EXPECT_FALSE(testsupport::ReadAll(QDir(copy).filePath(name)).contains(root.path().toUtf8()))
            << name.toStdString() << " names the sender's folder";

    const QJsonObject manifest =
        QJsonDocument::fromJson(testsupport::ReadAll(QDir(package).filePath("manifest.json"))).object();
    const QJsonArray originals = manifest.value("originals").toArray();
    ASSERT_EQ(originals.size(), 2);
    for (int k = 0; k < 2; ++k) {
        const QJsonObject o = originals[k].toObject();
        EXPECT_EQ(o.value("name").toString(), QFileInfo(files[k]).fileName());
        EXPECT_EQ(o.value("sha256").toString().toLatin1(), Sha256(files[k]));
        // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53, far above
        // the size of a file here.
        EXPECT_EQ(qint64(o.value("size").toDouble()), QFileInfo(files[k]).size());
        EXPECT_EQ(QDateTime::fromString(o.value("modified").toString(), Qt::ISODateWithMs),
                  QFileInfo(files[k]).lastModified());
    }
    // The manifest keeps the range as asked next to the start really used, so a receiver can see
    // that the clip begins 300 ms earlier.
    const QJsonObject range = manifest.value("range").toObject();
    EXPECT_EQ(range.value("from_ms").toInt(), 3300);
    EXPECT_EQ(range.value("to_ms").toInt(), 7600);
    EXPECT_EQ(range.value("key_frame_start_ms").toInt(), 3000);
    EXPECT_TRUE(range.value("start_moved").toBool());
    // Fixes are written 50 ms into the second their time names.
    const QJsonObject clock = manifest.value("recorder_clock").toObject();
    // A fix written at 3.05 s names the time 3.00, so GPS minus recorder is -0.05 s.
    EXPECT_NEAR(clock.value("gps_minus_recorder_s").toDouble(), -0.05, 0.001);
    // One fix a second over the whole 10 s recording; the clock is compared over all of it, not
    // just over the range, which holds five.
    EXPECT_EQ(clock.value("fixes").toInt(), 10);
    EXPECT_FALSE(manifest.value("version").toString().isEmpty());
    // The processing log: each step in order, with its times.
    QStringList steps;
    for (const QJsonValue &v : manifest.value("steps").toArray()) {
        steps << v.toObject().value("step").toString();
        EXPECT_TRUE(
            QDateTime::fromString(v.toObject().value("ended").toString(), Qt::ISODateWithMs).isValid());
    }
    // The order matters as much as the names: the log must read as the work was done. No step for
    // a video appears, since this request asked for the package alone.
    EXPECT_EQ(steps, (QStringList{"read", "key_frame_move", "stream_copy", "route", "stills",
                                  "hash_originals", "report"}));
    // Index 1 is key_frame_move in the list above, and 3300 - 3000 = 300.
    EXPECT_EQ(manifest.value("steps").toArray().at(1).toObject().value("moved_ms").toInt(), 300);
    const QJsonObject versions = manifest.value("versions").toObject();
    for (const char *part : {"dashplay", "libavformat", "libavcodec", "Qt", "libsodium", "OpenSSL"})
        EXPECT_FALSE(versions.value(part).toString().isEmpty()) << part;
    EXPECT_EQ(manifest.value("exported_by").toString(), "Kim Driver");
    EXPECT_EQ(manifest.value("notes").toString(), "Hit from behind at the lights.");
    EXPECT_TRUE(QDateTime::fromString(manifest.value("exported_at").toString(), Qt::ISODate).isValid());

    // The route of the range: the fixes at 3.05, 4.05 ... 7.05 s.
    const QByteArray gpx = testsupport::ReadAll(QDir(package).filePath("route.gpx"));
    EXPECT_TRUE(gpx.contains("http://www.topografix.com/GPX/1/1"));
    // The next fix, at 8.05 s, lies past the end at 7.6 s. The two counts below match this one: a
    // speed and a course for each point.
    EXPECT_EQ(gpx.count("<trkpt "), 5);
    EXPECT_EQ(gpx.count("<gpxtpx:speed>"), 5);
    EXPECT_EQ(gpx.count("<gpxtpx:course>"), 5);
    // No address was asked for: the report's place is the fix's position.
    const QJsonObject book = testsupport::CheckWorkbook(QDir(package).filePath("report.xlsx"));
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    // Two signed numbers with six decimals each and nothing around them, so an address or an empty
    // cell fails.
    EXPECT_TRUE(QRegularExpression("^-?[0-9]+\\.[0-9]{6}, -?[0-9]+\\.[0-9]{6}$")
                    .match(book.value("cells").toObject().value("H14").toString())
                    .hasMatch())
        << book.value("cells").toObject().value("H14").toString().toStdString();
    // The custody sheet, beside the report, as a spreadsheet reads it.
    EXPECT_TRUE(book.value("problems").toArray().isEmpty()) << QJsonDocument(book).toJson().constData();
    // In this sheet the originals start at row 10 and the steps at row 14, so D11 is the rear
    // file's hash and row 15 the second step, key_frame_move.
    const QJsonObject custody = book.value("sheets").toObject().value("Custody").toObject();
    EXPECT_EQ(custody.value("B2").toString(), "Kim Driver");
    EXPECT_EQ(custody.value("B3").toString(), "Hit from behind at the lights.");
    EXPECT_EQ(custody.value("A10").toString(), QFileInfo(files[0]).fileName());
    EXPECT_EQ(custody.value("D10").toString().toLatin1(), Sha256(files[0]));
    EXPECT_EQ(custody.value("D11").toString().toLatin1(), Sha256(files[1]));
    EXPECT_EQ(custody.value("A14").toString(), "read");
    EXPECT_TRUE(custody.value("D15").toString().contains("moved_ms: 300"))
        << custody.value("D15").toString().toStdString();
    // The rear still is the rear picture.
    exporting::CVideoDecoder decoder;
    // The expected size is taken from the rear original itself at the same moment, so the test
    // does not rely on a fixed rear resolution.
    ASSERT_TRUE(decoder.Open(files[1], 0, error));
    EXPECT_EQ(QImage(QDir(package).filePath("rear_5.0s.jpg")).size(), decoder.FrameAt(5000).size());
}

TEST(ExportJobTest, TheVideoHoldsTheFrontPicturesInOrderWithSoundAndItsIndexFirst)
{
    QTemporaryDir root;
    const QStringList files =
        exporttest::MakeSample(root.path(), QStringLiteral("card"), {"--seconds", "6", "--layout", "dual"});
    ASSERT_EQ(files.size(), 1);
    // Not created beforehand: the export has to make its output folder.
    const QString out = root.filePath(QStringLiteral("new-folder"));
    ExportRequest request = Request(files, out, 1200, 4500);
    request.video = true;
    CExportJob job;
    ExportOutcome outcome;
    QString error;
    ASSERT_TRUE(job.Run(request, {}, outcome, error)) << error.toStdString();
    // The plain clip comes first and the playable video second. Both start at the key frame at 1.0
    // s, not at the 1.2 s asked for, which is why the video's name says 1.0.
    ASSERT_EQ(outcome.written.size(), 2);
    const QString video = outcome.written[1];
    EXPECT_TRUE(video.endsWith("_1.0-4.5s_video.mp4")) << video.toStdString();

    const platform::AvInputPtr input = platform::OpenAvInput(QFile::encodeName(video).constData());
    ASSERT_TRUE(input);
    AVFormatContext *fmt = input.get();
    ASSERT_GE(avformat_find_stream_info(fmt, nullptr), 0);
    // The duration is counted in units of AV_TIME_BASE; 4.5 - 1.0 = 3.5 s.
    EXPECT_NEAR(double(fmt->duration) / AV_TIME_BASE, 3.5, 0.05);
    int videos = 0, sounds = 0;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVCodecParameters *par = fmt->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++videos;
            EXPECT_EQ(par->codec_id, AV_CODEC_ID_H264);
            // H.264 with 4:2:0 colour and AAC sound is a combination that common players can
            // handle.
            EXPECT_EQ(par->format, AV_PIX_FMT_YUV420P);
            EXPECT_EQ(par->width, 1280);
            EXPECT_EQ(par->height, 720);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            ++sounds;
            EXPECT_EQ(par->codec_id, AV_CODEC_ID_AAC);
        }
    }
    // The dual source holds two pictures in one file, and the video must take the front one alone.
    EXPECT_EQ(videos, 1);
    EXPECT_EQ(sounds, 1);
    const QByteArray bytes = testsupport::ReadAll(video);
    // The index (moov) ahead of the media data (mdat) lets a player start before it has the whole
    // file.
    EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat")); // faststart

    // Frames 30 to 134 of the front camera, each once and in order.
    exporting::CVideoDecoder decoder;
    // At 30 pictures a second, 1.0 s is picture 30 and the end at 4.5 s is picture 135, which is
    // left out: 105 pictures.
    ASSERT_TRUE(decoder.Open(video, 0, error));
    std::vector<int> codes;
    std::int64_t t = 0;
    // A null image marks the end of the video. Each picture carries its number in the image
    // itself, so what is checked is the content and not just the count.
    for (QImage frame; !(frame = decoder.NextFrame(t)).isNull();)
        codes.push_back(exporttest::FrameNumber(frame));
    ASSERT_EQ(codes.size(), 105u) << codes.front() << " to " << codes.back();
    // Number i must be 30 + i, so a dropped, doubled or swapped picture shows at the place where
    // it happens.
    for (size_t i = 0; i < codes.size(); ++i)
        ASSERT_EQ(codes[i], 30 + int(i)) << "picture " << i;
}

TEST(ExportJobTest, ACancelledExportLeavesNothing)
{
    QTemporaryDir root;
    const QStringList files = exporttest::MakeSample(root.path(), QStringLiteral("card"), {"--seconds", "6"});
    ASSERT_EQ(files.size(), 2);
    const QString existing = root.filePath(QStringLiteral("existing"));
    ASSERT_TRUE(QDir().mkdir(existing));
    // Cancelled at the first report, in the middle, and at the very end.
    const std::function<bool(int call, int permille)> cancels[] = {
        [](int call, int) { return call == 1; },
        [](int call, int) { return call == 5; },
        [](int, int permille) { return permille == 1000; },
    };
    for (int cancelAt = 0; cancelAt < 3; ++cancelAt) {
        // Run once into a folder that was there before, which must survive empty, and once into
        // one that was not, which must not be left behind.
        for (const QString &out : {existing, root.filePath(QStringLiteral("missing"))}) {
            ExportRequest request = Request(files, out, 1000, 5000);
            request.package = true;
            request.video = true;
            CExportJob job;
            ExportOutcome outcome;
            QString error;
            int calls = 0;
            EXPECT_FALSE(job.Run(
                request, [&](int, const QString &) { return ++calls < cancelAt; }, outcome, error));
            EXPECT_TRUE(job.Cancelled()) << cancelAt;
            EXPECT_TRUE(outcome.written.isEmpty());
            // Looks at the parent folder, so a new output folder or a staging folder placed beside
            // it would be found too.
            EXPECT_EQ(Entries(root.path()), (QStringList{"card", "existing"})) << cancelAt;
            EXPECT_TRUE(Entries(existing).isEmpty()) << cancelAt;
        }
    }
}

TEST(ExportJobTest, AnExistingOutputIsNeverReplaced)
{
    QTemporaryDir root;
    const QStringList files =
        exporttest::MakeSample(root.path(), QStringLiteral("card"), {"--seconds", "4", "--layout", "single"});
    ASSERT_EQ(files.size(), 1);
    const QString out = root.filePath(QStringLiteral("out"));
    CExportJob job;
    ExportOutcome first, second;
    QString error;
    // With neither package nor video asked for, a recording in one file gives exactly one clip.
    ASSERT_TRUE(job.Run(Request(files, out, 0, 2000), {}, first, error)) << error.toStdString();
    ASSERT_EQ(first.written.size(), 1);
    const QByteArray before = Sha256(first.written[0]);
    // The same file and range lead to the same name, so the second run meets the first one's clip
    // and has to refuse instead of overwriting it.
    EXPECT_FALSE(job.Run(Request(files, out, 0, 2000), {}, second, error));
    EXPECT_TRUE(error.contains("already exists")) << error.toStdString();
    EXPECT_EQ(Sha256(first.written[0]), before);
    // Nor may the second run get round the clash by writing under another name or leave a working
    // folder.
    EXPECT_EQ(Entries(out), QStringList{QFileInfo(first.written[0]).fileName()});
}

TEST(ExportJobTest, RefusesRangesOutsideTheRecording)
{
    QTemporaryDir root;
    const QStringList files =
        exporttest::MakeSample(root.path(), QStringLiteral("card"), {"--seconds", "4", "--layout", "single"});
    ASSERT_EQ(files.size(), 1);
    // Each case pairs a bad range with a part of the message it must give. The first runs
    // backwards and the second starts before 0. The third runs forward, but starts at 5 s in a
    // recording of 4 s.
    const struct {
        std::int64_t from, to;
        const char *message;
    } cases[] = {{2000, 1000, "must run forward"},
                 {-1000, 1000, "must run forward"},
                 {5000, 6000, "after the recording's end"}};
    for (const auto &c : cases) {
        CExportJob job;
        ExportOutcome outcome;
        QString error;
        EXPECT_FALSE(job.Run(Request(files, root.filePath("out"), c.from, c.to), {}, outcome, error));
        EXPECT_TRUE(error.contains(c.message)) << error.toStdString();
        // The range is refused before anything is made, so not even the output folder exists.
        EXPECT_FALSE(QFileInfo::exists(root.filePath("out")));
    }
}

} // namespace
