/*
 * Takes no notice of its arguments and fails, with status 2.
 */
#include "Cli.h"

namespace cli {

int cmdXml(const QStringList &)
{
    return fail(QStringLiteral("xml: not built yet"), 2);
}

} // namespace cli
