/*
 * Answers the pack command with a failure and code 2.
 */
#include "Cli.h"

namespace cli {

int cmdPack(const QStringList &)
{
    return fail(QStringLiteral("pack: not built yet"), 2);
}

} // namespace cli
