#include "platform/PlatformLog.h"

// Every level off by default: the programs print only their own output.
Q_LOGGING_CATEGORY(lcPlatform, "dashplay.platform", QtFatalMsg)
