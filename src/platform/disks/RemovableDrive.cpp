/*
 * Builds the text shown for a drive and compares two drive descriptions field by field, working
 * only on the values in the structs.
 */
#include "platform/disks/RemovableDrive.h"

#include <QLocale>

namespace platform
{

QString RemovableDrive::DisplayText() const
{
    QString text = root;
    if (!label.isEmpty())
        text += QStringLiteral("  ") + label;
    if (size > 0)
        text += QStringLiteral("  ") + QLocale().formattedDataSize(size, 1, QLocale::DataSizeSIFormat);
    return text;
}

bool SameMedium(const RemovableDrive &chosen, const RemovableDrive &now)
{
    // root and label are not compared, so a new mount point alone still matches.
    return chosen.device == now.device && chosen.blockObject == now.blockObject &&
           chosen.driveObject == now.driveObject && chosen.size == now.size && chosen.uuid == now.uuid &&
           chosen.number == now.number;
}

} // namespace platform
