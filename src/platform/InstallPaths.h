#pragma once

#include <QString>

namespace platform {

// Path of a file that ships beside the executable (the application
// description, the skin pack, the report template): the executable's folder
// first, then ../share/dashplay/ relative to it (the installed layout).
// Returns the first candidate that exists, or the path beside the executable
// when neither does, so callers report a sensible name.
QString FindBesideExecutable(const QString &fileName);

} // namespace platform
