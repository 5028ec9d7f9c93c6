#include "sdcard/SdCardLog.h"

// Every level off by default: the programs print only their own output.
Q_LOGGING_CATEGORY(lcSdCard, "dashplay.sdcard", QtFatalMsg)
