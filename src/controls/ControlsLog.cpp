#include "controls/ControlsLog.h"

// Every level off by default: the programs print only their own output.
Q_LOGGING_CATEGORY(lcControls, "dashplay.controls", QtFatalMsg)
