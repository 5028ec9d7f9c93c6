/*
 * Answers the lines command with a failure and code 2.
 */
#include "Cli.h"

namespace cli {

int cmdLines(const QStringList &)
{
    return fail(QStringLiteral("lines: not built yet"), 2);
}

} // namespace cli
