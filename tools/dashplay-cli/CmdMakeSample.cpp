/*
 * Answers the make-sample command with a failure and code 2.
 */
#include "Cli.h"

namespace cli {

int cmdMakeSample(const QStringList &)
{
    return fail(QStringLiteral("make-sample: not built yet"), 2);
}

} // namespace cli
