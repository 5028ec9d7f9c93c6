#pragma once

#include "recordings/CRecordName.h"
#include "recordings/CSortStringArray.h"

#include <QString>

// Empties `catalogue` and fills it with the recordings below `root`, visited
// breadth-first (every depth). A file is taken when its name contains
// `extension` as a case-sensitive substring and `pattern` does not take it
// for a rear-camera file; paths are root-relative as found, with '/'
// separators. Only regular files count (symbolic links to them included).
//
// Every folder is read at most once, whatever symbolic links lead to it, so a
// link back up the tree cannot loop. A folder that cannot be read contributes
// nothing. The catalogue is left unsorted. `pattern` is not changed.
void ScanFolder(const QString &root, const QString &extension, const CRecordName &pattern,
                CSortStringArray &catalogue);
