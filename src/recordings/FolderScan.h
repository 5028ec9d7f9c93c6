#pragma once

#include "recordings/CRecordName.h"
#include "recordings/CSortStringArray.h"

#include <QString>

// Empties `catalogue` and fills it with the recordings below `root`, visited
// breadth-first (every depth). A file is taken when its name contains
// `extension` as a case-sensitive substring and `pattern` does not take it
// for a rear-camera file; paths are root-relative as found, with '/'
// separators. Only regular files count.
//
// The list stays on the card: a symbolic link to a folder is not followed
// (one to "/" would list the whole machine), one to a file is listed only
// when the file lies below `root`; hidden folders (".NAME": half-made
// exports, the system's trash) are not read, and the clips and videos export
// writes ("NAME_1.0-5.0s.MP4") are not recordings. Every folder is read at
// most once. A folder that cannot be read contributes nothing. The catalogue
// is left unsorted. `pattern` is not changed.
void ScanFolder(const QString &root, const QString &extension, const CRecordName &pattern,
                CSortStringArray &catalogue);
