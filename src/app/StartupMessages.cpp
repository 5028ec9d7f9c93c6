/*
 * Turns a probe result into a skin text name and an executable path into a description file name.
 */
#include "app/StartupMessages.h"

#include <QFileInfo>

namespace app
{

QString ComponentErrorTextName(int probeResult)
{
    switch (probeResult) {
    case -1:
        return QStringLiteral("src_filter_error");
    case -2:
        return QStringLiteral("video_codec_error");
    case -3:
        return QStringLiteral("audio_codec_error");
    default:
        return {};
    }
}

QString DescriptionFileName(const QString &executablePath)
{
    // completeBaseName cuts only the last suffix: "player.v2.exe" gives "player.v2.xml".
    return QFileInfo(executablePath).completeBaseName() + QStringLiteral(".xml");
}

} // namespace app
