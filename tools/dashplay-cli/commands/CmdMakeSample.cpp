#include "commands/Commands.h"
#include "support/Cli.h"

#include "SampleRun.h"

#include <QLatin1Char>

namespace cli
{

int cmdMakeSample(const QStringList &args)
{
    samples::SampleRunOptions options;
    const QString problem = samples::ParseSampleRunOptions(args, options);
    if (!problem.isEmpty())
        return fail(QStringLiteral("make-sample: %1").arg(problem), 2);
    samples::SampleRun run(options);
    QString error;
    if (!run.Write([](const QString &path) { out(path + QLatin1Char('\n')); }, error))
        return fail(QStringLiteral("make-sample: %1").arg(error));
    return 0;
}

} // namespace cli
