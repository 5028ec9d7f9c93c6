/*
 * Hands an area's link to the desktop, but only after strict parsing accepts it as a URL.
 */
#include "skin/model/CSkinArea.h"

#include <QDesktopServices>
#include <QUrl>

namespace skin
{

bool CSkinArea::OpenLink() const
{
    if (!hasLink || link.isEmpty())
        return false;
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace skin
