/*
 * Ignores its arguments and ends in failure, passing status 2 to fail.
 */
#include "Cli.h"

namespace cli {

int cmdTrack(const QStringList &)
{
    return fail(QStringLiteral("track: not built yet"), 2);
}

} // namespace cli
