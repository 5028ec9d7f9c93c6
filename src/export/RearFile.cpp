#include "export/RearFile.h"

#include "export/ExportNames.h"

#include <QDir>
#include <QFileInfo>

namespace exporting
{

namespace
{
constexpr int kChannelAt = 17; // YYYYMMDD_HHMMSS_K then the channel
}

QString RecorderRearFileOf(const QString &frontPath)
{
    const QFileInfo info(frontPath);
    QString name = info.fileName();
    if (!RecorderClockOf(name).isValid() || name.size() <= kChannelAt ||
        name.at(kChannelAt).toUpper() != QLatin1Char('F'))
        return {};
    name[kChannelAt] = name.at(kChannelAt) == QLatin1Char('f') ? QLatin1Char('r') : QLatin1Char('R');
    const QFileInfo rear(info.dir().filePath(name));
    // Anything else of that name (a named pipe, a folder) is the rear file
    // gone wrong, for the export to report rather than to leave out unsaid;
    // a link may lead off the card and is not taken.
    return rear.exists() && !rear.isSymLink() ? rear.filePath() : QString();
}

} // namespace exporting
