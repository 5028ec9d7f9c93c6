#include "app/AppLog.h"

// Every level off by default: the programs print only their own output.
Q_LOGGING_CATEGORY(lcApp, "dashplay.app", QtFatalMsg)
