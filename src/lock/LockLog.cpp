#include "lock/LockLog.h"

// Every level off by default: the programs print only their own output.
Q_LOGGING_CATEGORY(lcLock, "dashplay.lock", QtFatalMsg)
