/*
 * Answers the card command with a failure and code 2.
 */
#include "Cli.h"

namespace cli {

int cmdCard(const QStringList &)
{
    return fail(QStringLiteral("card: not built yet"), 2);
}

} // namespace cli
