#pragma once

#include <QByteArray>

namespace platform
{

// The web engine's command line with at most one renderer process: the
// program's pages (the side map, the large map window) are its own and
// trusted alike, and each further renderer costs tens of megabytes. Flags
// the user set are kept; a renderer limit of their own wins.
QByteArray WithOneRenderer(const QByteArray &flags);

// Puts WithOneRenderer into QTWEBENGINE_CHROMIUM_FLAGS, before the web
// engine starts.
void LimitWebEngineRenderers();

} // namespace platform
