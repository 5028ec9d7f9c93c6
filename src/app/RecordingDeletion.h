#pragma once

#include <QString>

namespace app
{

enum class DeleteOutcome {
    Deleted,     // the front file is gone, and the rear file with it when there was one
    FrontFailed, // nothing was deleted
    RearFailed,  // the front file is gone but its rear file could not be deleted
};

// Deletes one recording of the user's card: the front file and, when `rear`
// names an existing file, its rear-camera file. Only these two paths are
// touched: a path that is a symbolic link loses the link, never what it
// points to, and a path that names a folder or anything but a file is refused
// (FrontFailed for the front; a rear path that names something other than a
// file is left alone and reported as RearFailed).
DeleteOutcome DeleteRecordingFiles(const QString &front, const QString &rear);

} // namespace app
