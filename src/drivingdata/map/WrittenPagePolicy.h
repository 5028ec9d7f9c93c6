#pragma once

#include <QString>

namespace drivingdata
{

// The Content-Security-Policy a written page (a skin pack's HTML page) is
// kept under. The page runs its own scripts and styles, draws images from
// the one tile server it names and from data: addresses, and connects
// nowhere else: no fetch, XMLHttpRequest, WebSocket or beacon, no fonts,
// frames, workers, plug-ins or forms, and no <base> that moves its
// references. A page that names no tile server (or an address that is not a
// plain http or https server) loads no image from the network at all.
//
// A page names its tile server in its head:
//   <meta name="tile-server" content="https://tile.openstreetmap.org">
// (a host may start with "*." for the server's numbered or lettered hosts).

// The tile server the page names, as a policy source ("https://host" or
// "https://host:port"); empty when it names none or an unusable one.
QString NamedTileServer(const QString &html);

// The policy for a page whose tile server is `tileServer` (may be empty).
QString WrittenPagePolicy(const QString &tileServer);

// The page with its policy in front of everything it holds (after its
// doctype, so that the page keeps its standards mode). A policy of the page
// itself can only narrow this one further: the browser obeys both.
QString WithWrittenPagePolicy(const QString &html);

} // namespace drivingdata
