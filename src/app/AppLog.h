#pragma once

#include <QLoggingCategory>

// The log of this subsystem, "dashplay.app": silent unless turned on, for
// example with QT_LOGGING_RULES="dashplay.*=true" (see the README).
Q_DECLARE_LOGGING_CATEGORY(lcApp)
