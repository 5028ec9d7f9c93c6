/*
 * Answers the scan command with a failure and code 2.
 */
#include "Cli.h"

namespace cli {

int cmdScan(const QStringList &)
{
    return fail(QStringLiteral("scan: not built yet"), 2);
}

} // namespace cli
