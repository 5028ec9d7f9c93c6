#pragma once

#include <QString>

namespace platform
{

// Makes `path` a file that only its owner may read or write (mode 0600): a
// missing file is created so, with its folder (mode 0700 where it is new);
// an existing regular file of the user's own gets that mode. Writers that
// replace the file by renaming a new one over it keep the mode (QSaveFile,
// and with it QSettings, do). A link or anything but a regular file is left
// alone and gives false.
bool MakePrivateFile(const QString &path);

} // namespace platform
