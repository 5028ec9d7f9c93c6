/*
 * Answers the info command with a failure and code 2.
 */
#include "Cli.h"

namespace cli {

int cmdInfo(const QStringList &)
{
    return fail(QStringLiteral("info: not built yet"), 2);
}

} // namespace cli
