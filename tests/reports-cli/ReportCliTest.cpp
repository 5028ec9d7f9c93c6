/*
 * Runs the dashplay-cli program as a separate process and checks its exit status, its two output
 * streams and the picture and workbook it leaves behind. The suite makes one short sample
 * recording that the tests share, while each test writes into a temporary folder of its own.
 * Report starts the program and keeps this process's event loop turning, because the HTTP server
 * that plays the address service lives in the same process. The workbook is then read back as JSON
 * facts, and its cells are compared with the sample's known start time.
 */
#include "../drivingdata-address/LocalHttpServer.h"
#include "../playback/MediaTestSupport.h"
#include "../reports/WorkbookCheck.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

// The status stays -1 when the program did not start, ran out of time or crashed, so it cannot be
// mistaken for the 0, 1 or 2 the tests expect.
struct Result {
    int status = -1;
    QByteArray out, err;
};

// Runs dashplay-cli report in the Seoul time zone while this process's event
// loop keeps turning, so the local address server can answer it.
Result Report(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("Asia/Seoul"));
    p.setProcessEnvironment(env);
    p.start(testsupport::BinPath(QStringLiteral("dashplay-cli")),
            QStringList{QStringLiteral("report")} + args);
    Result r;
    // qWaitFor handles events while it waits. Blocking in waitForFinished instead would stop the
    // local server from answering, and the program would wait for its address in vain.
    if (!p.waitForStarted(10000) ||
        !QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000)) {
        // The process is killed and reaped before p goes out of scope; the output read so far is
        // dropped, so the caller sees empty streams and -1.
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    if (p.exitStatus() == QProcess::NormalExit)
        r.status = p.exitCode();
    return r;
}

class ReportCliTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        root = new QTemporaryDir;
        files = mediatest::MakeSample(
            root->path(), QStringLiteral("rec"),
            {"--seconds", "4", "--size", "320x180", "--fps", "15", "--start", "2017-06-28 09:12:00"});
    }
    static void TearDownTestSuite()
    {
        delete root;
        root = nullptr;
    }
    void SetUp() override
    {
        ASSERT_EQ(files.size(), 2);
        ASSERT_TRUE(dir.isValid());
    }
    QString Out(const QString &name) const { return dir.filePath(name); }

    static inline QTemporaryDir *root = nullptr;
    static inline QStringList files;
    QTemporaryDir dir;
};

} // namespace

TEST_F(ReportCliTest, WritesThePictureAndTheWorkbookOfThePausedRecording)
{
    testsupport::CLocalHttpServer server;
    server.body = "<reversegeocode><result>Sejong-daero 110, Jung-gu, Seoul</result></reversegeocode>";
    const QString out = Out(QStringLiteral("crash"));
    const Result r =
        Report({files[0], "--at", "2.5", out, "--address-url", server.Url("/reverse?lat={lat}&lon={lon}")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(r.out), out + ".jpg\n" + out + ".xlsx\n");
    EXPECT_EQ(r.err, QByteArray()); // nothing but its own output
    EXPECT_EQ(server.connections, 1);
    EXPECT_TRUE(server.request.contains("lat=")) << server.request.toStdString();

    const QJsonObject facts = testsupport::CheckWorkbook(out + ".xlsx");
    ASSERT_FALSE(facts.contains("error")) << facts.value("error").toString().toStdString();
    EXPECT_EQ(facts.value("problems").toArray(), QJsonArray());
    const QJsonObject cells = facts.value("cells").toObject();
    // The fix in force at 2.5 s is the one of 2 s: 09:12:02 UTC, in Seoul.
    EXPECT_EQ(cells.value("H12").toString(), QStringLiteral("2017-06-28"));
    // Seoul is nine hours ahead of UTC, so 09:12:02 becomes 18:12:02 whatever zone the test
    // machine is in.
    EXPECT_EQ(cells.value("W12").toString(), QStringLiteral("18:12:02"));
    EXPECT_EQ(cells.value("H14").toString(), QStringLiteral("Sejong-daero 110, Jung-gu, Seoul"));
    EXPECT_EQ(cells.value("AQ2").toString().size(), 4);
    ASSERT_EQ(facts.value("pictures").toArray().size(), 1);

    // The picture shows the paused front camera at 2.5 s.
    const QImage shot(out + ".jpg", "JPG");
    EXPECT_GT(shot.width(), 320);
}

TEST_F(ReportCliTest, AFailedLookupLeavesThePlaceEmpty)
{
    QString url;
    {
        testsupport::CLocalHttpServer gone;
        // Only the URL outlives this block. The server behind it is destroyed before the program
        // runs, which makes the lookup fail.
        url = gone.Url("/?latlng=%s");
    }
    const QString out = Out(QStringLiteral("crash"));
    const Result r = Report({files[0], "--at", "0", out, "--address-url", url});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // A failed lookup is told on the error stream but does not fail the run: the status is 0 and
    // the workbook is still written.
    EXPECT_TRUE(r.err.startsWith("address lookup: ")) << r.err.toStdString();
    const QJsonObject cells = testsupport::CheckWorkbook(out + ".xlsx").value("cells").toObject();
    EXPECT_FALSE(cells.contains("H14"));
    EXPECT_EQ(cells.value("W12").toString(), QStringLiteral("18:12:00"));
}

TEST_F(ReportCliTest, BadArgumentsAndRecordings)
{
    struct Case {
        QStringList args;
        int status;
        const char *message;
    };
    const QString out = Out(QStringLiteral("x"));
    const QString fifo = Out(QStringLiteral("fifo.MP4"));
    // Opening a pipe that has no writer can block for good. If the program did so, Report would
    // give up after 60 s with status -1 instead of the 2 expected below.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Case cases[] = {
        {{files[0], out}, 2, "report: --at is missing (usage: dashplay-cli report"},
        {{files[0], "--at", "-1", out}, 2, "--at takes a number of seconds from 0"},
        {{files[0], "--at", "abc", out}, 2, "--at takes a number of seconds from 0"},
        {{files[0], "--at", "1", out, "--bogus"}, 2, "report: unknown option --bogus"},
        {{Out("none.MP4"), "--at", "1", out}, 2, "none.MP4 does not exist"},
        {{fifo, "--at", "1", out}, 2, "fifo.MP4 is a named pipe, not a file"},
        {{files[0], "--at", "60", out}, 1, "--at 60 is past the end of the recording"},
        {{files[0], "--at", "1", Out("no/folder/x"), "--address-url", ""},
         1,
         "The picture could not be saved"},
    };
    for (const Case &c : cases) {
        const Result r = Report(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_EQ(r.out, QByteArray());
    }
    // QDir::Files leaves out named pipes, so the fifo made above does not count. What is checked
    // is that none of the refused or failed runs left a picture or workbook behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}
