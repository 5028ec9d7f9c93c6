/*
 * Stores a skin string with its written line breaks made real.
 */
#include "skin/model/CSkinText.h"

namespace skin
{

void CSkinText::SetText(const QString &loaded)
{
    text = loaded;
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
}

} // namespace skin
