/*
 * Adds a renderer limit to the Chromium flags by rewriting their environment variable.
 */
#include "platform/graphics/WebEngineProcesses.h"

#include <QtGlobal>

namespace platform
{

namespace
{

constexpr char kRendererLimit[] = "--renderer-process-limit";

} // namespace

QByteArray WithOneRenderer(const QByteArray &flags)
{
    // The name alone is searched for, whatever its value, so a repeated call adds nothing.
    if (flags.contains(kRendererLimit))
        return flags;
    QByteArray result = flags.trimmed();
    if (!result.isEmpty())
        result += ' ';
    return result + kRendererLimit + "=1";
}

void LimitWebEngineRenderers()
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", WithOneRenderer(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
}

} // namespace platform
