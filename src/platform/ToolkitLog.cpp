/*
 * Puts a filter in front of the message handler already in place: one category is rewritten as
 * debug output, the rest passes through.
 */
#include "platform/ToolkitLog.h"

#include "platform/PlatformLog.h"

#include <QtGlobal>

#include <cstring>

namespace platform
{

namespace
{

QtMessageHandler g_previous = nullptr;

bool IsChatter(const QMessageLogContext &context)
{
    return context.category && std::strncmp(context.category, "qt.webenginecontext", 19) == 0;
}

void OnMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg && IsChatter(context)) {
        qCDebug(lcPlatform).noquote() << context.category << message;
        return;
    }
    if (g_previous)
        g_previous(type, context, message);
}

} // namespace

void RouteToolkitChatterToLog()
{
    // A second install would make OnMessage its own predecessor, and passing a message on would
    // never end.
    if (!g_previous)
        g_previous = qInstallMessageHandler(OnMessage);
}

} // namespace platform
