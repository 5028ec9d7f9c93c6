// dashplay-cli export --package and verify: a signed, time-stamped package
// checks at its receiver with sha256sum, openssl and verify, and verify
// names every file that was changed.

#include "LocalTimeStampAuthority.h"
#include "SampleFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::RunCli;

namespace
{

// A sender with a data folder (and so a signing key) of the test's own,
// one package exported from a sample card and copied alone to a receiver's
// folder.
class CliVerify : public ::testing::Test
{
protected:
    // Runs before each test, with a fresh root folder. The variable must be set before the first
    // run of the tool, because child processes inherit the environment as it is when they start.
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath("sender-data")));
        m_files =
            testsupport::MakeSampleFiles({m_root.filePath("card"), "--seconds", "4", "--layout", "dual"});
        // The tests use m_files[0] without a further check.
        ASSERT_EQ(m_files.size(), 1);
    }

    // Exports a package (with the given further arguments) and copies it
    // alone to a folder of the receiver's; its path there.
    QString ExportAndHandOver(const QStringList &more = {})
    {
        const auto r = RunCli(QStringList{"export", m_files[0], "--from", "1", "--to", "3",
                                          m_root.filePath("out"), "--package"} +
                              more);
        EXPECT_EQ(r.status, 0) << r.err.constData();
        // Kept for the test to judge rather than checked here: an export without its time stamp
        // still ends with status 0 but writes a message to stderr.
        m_exportErr = r.err;
        // The tool prints the path of the package on stdout, followed by a newline that must go.
        const QString package = QString::fromUtf8(r.out.trimmed());
        const QString received = m_root.filePath("received");
        // The folder has to exist before cp runs. Otherwise cp would give the copy the name
        // "received" instead of putting the package inside it, and the path returned below would
        // not exist.
        QDir().mkpath(received);
        EXPECT_EQ(testsupport::Run("cp", {"-r", package, received}).status, 0);
        return QDir(received).filePath(QFileInfo(package).fileName());
    }

    // Runs a shell command inside a folder. The folder is passed as $1 and needs no quoting, "sh"
    // only fills $0, and && keeps the command from running elsewhere if cd fails. The command
    // itself is parsed as shell code.
    static testsupport::ProcessResult InFolder(const QString &folder, const QString &command)
    {
        return testsupport::Run("/bin/sh", {"-c", "cd \"$1\" && " + command, "sh", folder});
    }

    // Holds the card, the sender's data, the export and the received copy, and removes them all
    // when the test ends.
    QTemporaryDir m_root;
    QStringList m_files;
    QByteArray m_exportErr;
};

TEST_F(CliVerify, AStampedPackageChecksWithSha256sumOpensslAndVerifyAtTheReceiver)
{
    // Must live until the export has finished, since the export asks it for the time stamp.
    testsupport::CLocalTimeStampAuthority authority;
    ASSERT_TRUE(authority.IsValid());
    const QString package = ExportAndHandOver({"--tsa-url", authority.Url()});
    EXPECT_EQ(m_exportErr, "");
    EXPECT_EQ(authority.Requests(), 1);

    // sha256sum looks up the listed names in the current folder, so it has to run inside the
    // package. With --strict, a badly formed line fails the check as well.
    const auto sums = InFolder(package, "sha256sum --strict -c SHA256SUMS");
    EXPECT_EQ(sums.status, 0) << sums.out.constData() << sums.err.constData();
    // The stamp is made over SHA256SUMS alone. As that list holds the digests of the files, it
    // fixes their contents in time too.
    EXPECT_EQ(
        testsupport::Run("openssl", {"ts", "-verify", "-data", QDir(package).filePath("SHA256SUMS"), "-in",
                                     QDir(package).filePath("timestamp.tsr"), "-CAfile", authority.CaFile()})
            .status,
        0);
    // The signature checks with openssl alone, from the package's own key.
    const auto signature = InFolder(package, "openssl pkeyutl -verify -pubin -inkey signer.pub -rawin -in "
                                             "SHA256SUMS -sigfile SHA256SUMS.sig");
    EXPECT_EQ(signature.status, 0) << signature.out.constData() << signature.err.constData();

    const QJsonObject manifest =
        QJsonDocument::fromJson(testsupport::ReadAll(QDir(package).filePath("manifest.json"))).object();
    const QString fingerprint = manifest.value("signer").toObject().value("fingerprint").toString();
    // The wrong key further down has the same length, so it is turned down for its value and not
    // for its form.
    EXPECT_EQ(fingerprint.size(), 64);
    const auto verify =
        RunCli({"verify", package, "--key", fingerprint, "--originals", QFileInfo(m_files[0]).path()});
    EXPECT_EQ(verify.status, 0) << verify.out.constData() << verify.err.constData();
    EXPECT_TRUE(verify.out.contains("signed by " + fingerprint.toLatin1())) << verify.out.constData();
    EXPECT_TRUE(verify.out.contains("time-stamped ")) << verify.out.constData();
    EXPECT_TRUE(verify.out.contains("1 originals hold")) << verify.out.constData();
    EXPECT_EQ(verify.err, "");

    const auto otherKey = RunCli({"verify", package, "--key", QString(64, QLatin1Char('0'))});
    EXPECT_EQ(otherKey.status, 1);
    EXPECT_TRUE(otherKey.out.startsWith("signer.pub: is the key " + fingerprint.toLatin1()))
        << otherKey.out.constData();
}

TEST_F(CliVerify, NamesEveryChangedFileAndARewrittenChecksumList)
{
    const QString package = ExportAndHandOver();
    // The untouched package must hold first, or the failures below would prove nothing about the
    // changes.
    ASSERT_EQ(RunCli({"verify", package}).status, 0);
    const QStringList names = QDir(package).entryList(QDir::Files, QDir::Name);
    // Keeps the loop from passing on an empty or nearly empty folder.
    ASSERT_GE(names.size(), 10);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = QDir(package).filePath(name);
        const QByteArray original = testsupport::ReadAll(path);
        QByteArray changed = original;
        // Flipping one bit always gives a different byte, for example 0x41 becomes 0x61, and
        // leaves the file size as it was. Only the content can give the change away.
        changed[changed.size() / 2] = char(changed[changed.size() / 2] ^ 0x20);
        ASSERT_TRUE(testsupport::WriteAll(path, changed));
        const auto r = RunCli({"verify", package});
        EXPECT_EQ(r.status, 1);
        // The signature belongs to the list, so damage to either of the two is reported under the
        // name of the list. Any other file is reported under its own name.
        const QString named = name == "SHA256SUMS.sig" || name == "SHA256SUMS" ? "SHA256SUMS: " : name + ": ";
        // The name has to stand at the start of a line, not just somewhere in a message.
        EXPECT_TRUE(r.out.startsWith(named.toUtf8()) || r.out.contains("\n" + named.toUtf8()))
            << r.out.constData();
        EXPECT_TRUE(r.err.startsWith("verify: ")) << r.err.constData();
        // Restores the file, so that each round has exactly one changed file and the next part
        // starts from an intact package.
        ASSERT_TRUE(testsupport::WriteAll(path, original));
    }

    // A clip changed and the list rewritten to match: the sums hold, the
    // signature does not.
    const QString clip = QDir(package).entryList({"*.MP4"}).value(0);
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_TRUE(testsupport::WriteAll(QDir(package).filePath(clip), "not the recording"));
    // Drops the clip's old line, appends a new digest and lets the last sha256sum confirm that the
    // list agrees with the files. The mv also takes the temporary file away, which would otherwise
    // lie in the package unlisted.
    const auto rewrite =
        InFolder(package, "grep -v '  " + clip + "$' SHA256SUMS > list && sha256sum " + clip +
                              " >> list && mv list SHA256SUMS && sha256sum -c --quiet SHA256SUMS");
    ASSERT_EQ(rewrite.status, 0) << rewrite.out.constData() << rewrite.err.constData();
    const auto r = RunCli({"verify", package});
    EXPECT_EQ(r.status, 1);
    // The whole output is compared: the clip is not named, because its sum matches the rewritten
    // list.
    EXPECT_EQ(r.out, "SHA256SUMS: its signature (SHA256SUMS.sig) does not hold for signer.pub\n");

    // A file put beside the others is not part of what was signed.
    ASSERT_TRUE(testsupport::WriteAll(QDir(package).filePath("extra.txt"), "added"));
    // Searches within the output, because the broken signature from the step above is still there
    // to be reported.
    EXPECT_TRUE(RunCli({"verify", package}).out.contains("extra.txt: not listed in SHA256SUMS\n"));
}

TEST_F(CliVerify, OriginalsThatChangedAfterTheExportAreNamed)
{
    const QString package = ExportAndHandOver();
    const QString card = QFileInfo(m_files[0]).path();
    // The same call succeeds before the change, so the later failure comes from the changed
    // recording.
    ASSERT_EQ(RunCli({"verify", package, "--originals", card}).status, 0);
    QByteArray bytes = testsupport::ReadAll(m_files[0]);
    // Changes one bit near the end and keeps the size, so only the digest can tell.
    bytes[bytes.size() - 10] = char(bytes[bytes.size() - 10] ^ 1);
    ASSERT_TRUE(testsupport::WriteAll(m_files[0], bytes));
    const auto r = RunCli({"verify", package, "--originals", card});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, (m_files[0] + ": changed (its SHA-256 is not the one in ORIGINALS.sha256)\n").toUtf8());
    // The package itself still holds.
    EXPECT_EQ(RunCli({"verify", package}).status, 0);
    // A listed name is a name, not a pattern that other files match.
    QByteArray list = testsupport::ReadAll(package + "/ORIGINALS.sha256");
    // Taken as a pattern, this name would match the recording on the card; taken literally, it
    // matches no file there.
    list.replace(QFileInfo(m_files[0]).fileName().toUtf8(), "*.MP4");
    ASSERT_TRUE(testsupport::WriteAll(m_root.filePath("wild.sha256"), list));
    const QString wild = m_root.filePath("wild");
    // This folder does not exist yet, so cp makes the copy under this very name, unlike the copy
    // into "received".
    ASSERT_EQ(testsupport::Run("cp", {"-r", package, wild}).status, 0);
    ASSERT_TRUE(testsupport::WriteAll(wild + "/ORIGINALS.sha256", list));
    EXPECT_TRUE(RunCli({"verify", wild, "--originals", card}).out.contains("*.MP4: missing from "));
    // The sender's data folder exists but does not hold the recording, so the original is reported
    // missing rather than changed.
    const auto elsewhere = RunCli({"verify", package, "--originals", m_root.filePath("sender-data")});
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_TRUE(elsewhere.out.startsWith(QFileInfo(m_files[0]).fileName().toUtf8() + ": missing from "))
        << elsewhere.out.constData();
}

TEST_F(CliVerify, WithoutAnAuthorityThePackageIsWholeAndKeepsTheQuery)
{
    // A port nothing listens on: a server that took one and let it go.
    QString url;
    {
        // The system picks a free port. The server closes at the end of this block, so the later
        // request finds nobody there.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        url = QStringLiteral("http://127.0.0.1:%1/tsa").arg(closed.serverPort());
    }
    // The helper expects status 0 here too: a time stamp that cannot be had does not fail the
    // export.
    const QString package = ExportAndHandOver({"--tsa-url", url});
    EXPECT_TRUE(m_exportErr.startsWith("export: the time stamp is missing (")) << m_exportErr.constData();
    EXPECT_TRUE(m_exportErr.contains("timestamp.tsq")) << m_exportErr.constData();
    EXPECT_TRUE(QFileInfo(QDir(package).filePath("timestamp.tsq")).isFile());
    // Only the query is there, since no reply ever came.
    EXPECT_FALSE(QFileInfo::exists(QDir(package).filePath("timestamp.tsr")));
    // openssl has to be able to parse the kept query, so that it is a real request and not just a
    // file of that name.
    const auto query = testsupport::Run(
        "openssl", {"ts", "-query", "-in", QDir(package).filePath("timestamp.tsq"), "-text"});
    EXPECT_EQ(query.status, 0) << query.err.constData();
    EXPECT_TRUE(query.out.contains("sha256")) << query.out.constData();
    const auto r = RunCli({"verify", package});
    // A missing time stamp is mentioned but does not make the package fail.
    EXPECT_EQ(r.status, 0) << r.out.constData();
    EXPECT_TRUE(r.out.contains("no time stamp")) << r.out.constData();
}

} // namespace
