#include "drivingdata/DrivingDataLog.h"

// Every level off by default: the programs print only their own output.
Q_LOGGING_CATEGORY(lcDrivingData, "dashplay.drivingdata", QtFatalMsg)
