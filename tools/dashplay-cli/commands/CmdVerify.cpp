// dashplay-cli verify PACKAGE [--originals DIR] [--key FINGERPRINT]
//
// Checks an evidence package as its receiver does: every checksum, the
// signature (and with --key that the given key made it), the time stamp's
// digest and signature, and with --originals the recordings. One line a
// problem on stdout, each naming the file; status 0 only when all holds,
// with one line saying what was checked.

#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"

#include "evidence/PackageVerifier.h"

namespace cli
{

int cmdVerify(const QStringList &args)
{
    CommandLine line(QStringLiteral("verify"),
                     {QStringLiteral("verify PACKAGE [--originals DIR] [--key FINGERPRINT]")},
                     QStringLiteral("Checks an evidence package: the SHA-256 of every file in SHA256SUMS, "
                                    "its signature by signer.pub, the time stamp over it, and with "
                                    "--originals the original recordings ORIGINALS.sha256 lists."));
    line.AddValue(QStringLiteral("originals"), QStringLiteral("DIR"),
                  QStringLiteral("The folder holding the original recordings (or the card)."));
    line.AddValue(QStringLiteral("key"), QStringLiteral("FINGERPRINT"),
                  QStringLiteral("The signer's key fingerprint the package must carry."));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    if (line.Positional().size() != 1)
        return line.UsageError(QStringLiteral("one PACKAGE"));
    evidence::VerifyOptions options;
    options.package = line.Positional()[0];
    options.originals = line.Value(QStringLiteral("originals"));
    options.fingerprint = line.Value(QStringLiteral("key"));
    const evidence::VerifyResult result = evidence::VerifyPackage(options);
    for (const QString &problem : result.problems)
        out(problem + QLatin1Char('\n'));
    if (!result.problems.isEmpty())
        return fail(
            QStringLiteral("verify: %1 problem(s) in %2").arg(result.problems.size()).arg(options.package));
    QString summary = QStringLiteral("%1: %2 files hold, signed by %3")
                          .arg(options.package)
                          .arg(result.filesChecked)
                          .arg(result.signer);
    summary += result.stamped
                   ? QStringLiteral(", time-stamped %1").arg(result.stampTime.toString(Qt::ISODate))
                   : QStringLiteral(", no time stamp");
    if (!options.originals.isEmpty())
        summary += QStringLiteral(", %1 originals hold").arg(result.originalsChecked);
    out(summary + QLatin1Char('\n'));
    return 0;
}

} // namespace cli
