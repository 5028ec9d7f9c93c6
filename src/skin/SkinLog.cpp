#include "skin/SkinLog.h"

// Every level off by default: the programs print only their own output.
Q_LOGGING_CATEGORY(lcSkin, "dashplay.skin", QtFatalMsg)
