/*
 * Offers the sample library's settings as a command and runs the library with them. The option
 * table builds the command line, so a new entry there needs no change here. The arguments are then
 * read twice: once by the command line, then by the library, which fills in the options for the
 * run.
 */
#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"

#include "SampleRun.h"

#include <QLatin1Char>

namespace cli
{

int cmdMakeSample(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("make-sample"), {QStringLiteral("make-sample OUTDIR [options]")},
        QStringLiteral("Writes sample recordings into OUTDIR as the recorder names them "
                       "(YYYYMMDD_HHMMSS_KC.MP4): pictures with a frame code, sound and the data "
                       "track of a real drive; prints each path written."));
    for (const samples::SampleOptionInfo &o : samples::SampleRunOptionInfo()) {
        // A null valueName marks an option that stands alone; any other entry takes a value.
        if (o.valueName)
            line.AddValue(QString::fromLatin1(o.name), QString::fromLatin1(o.valueName),
                          QString::fromUtf8(o.description));
        else
            line.AddFlag(QString::fromLatin1(o.name), QString::fromUtf8(o.description));
    }
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    samples::SampleRunOptions options;
    if (const QString problem = samples::ParseSampleRunOptions(args, options); !problem.isEmpty())
        return fail(QStringLiteral("make-sample: %1").arg(problem), 2);
    samples::SampleRun run(options);
    QString error;
    // The callback passes on each path as the run reports it, so paths reported before a failure
    // have already gone to the output.
    if (!run.Write([](const QString &path) { out(path + QLatin1Char('\n')); }, error))
        return fail(QStringLiteral("make-sample: %1").arg(error));
    return 0;
}

} // namespace cli
