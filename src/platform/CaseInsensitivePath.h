#pragma once

#include <QString>

namespace platform
{

// Card files and skin bitmaps are named by people and programs on file systems
// that ignore letter case (FAT cards, Windows skins); here the file system may
// respect it. ResolveCaseInsensitive finds the existing file or folder that a
// name means.
//
// Joins `relative` below `base` and returns the path. Each component of
// `relative` (separated by '/' or '\\') is taken as it stands when an entry of
// exactly that name exists; otherwise the first entry of the folder, in
// ascending name order, whose name equals it without regard to case is used;
// when there is none the component is kept as given, so the result also names
// a file still to be created. `base` is used as it stands. Empty components
// are dropped; "." and ".." are kept as they are.
QString ResolveCaseInsensitive(const QString &base, const QString &relative);

// `folder` followed by `name` with exactly one '/' between them.
QString JoinPath(const QString &folder, const QString &name);

} // namespace platform
