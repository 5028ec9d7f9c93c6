#pragma once

#include <QString>

namespace drivingdata
{

// The Content-Security-Policy a written page (a skin pack's HTML page) is
// kept under. The page runs its own scripts and styles, draws images from
// the application's tile scheme (WebSchemes.h) and from data: addresses, and
// connects nowhere: no fetch, XMLHttpRequest, WebSocket or beacon, no
// fonts, frames, workers, plug-ins or forms, and no <base> that moves its
// references. The tiles themselves the application fetches on the page's
// behalf.
//
// A page names the tile server it was drawn for in its head:
//   <meta name="tile-server" content="https://tile.openstreetmap.org">
// which is the server the application asks when the user set none.

// The tile server the page names, as a plain origin ("https://host" or
// "https://host:port", a host may start with "*."); empty when it names none
// or an address that is not a plain http or https server.
QString NamedTileServer(const QString &html);

// The policy of every written page.
QString WrittenPagePolicy();

// The page with the policy in front of all it holds. A policy of the page
// itself can only narrow this one further: the browser obeys both.
QString WithWrittenPagePolicy(const QString &html);

} // namespace drivingdata
