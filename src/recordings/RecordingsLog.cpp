#include "recordings/RecordingsLog.h"

// Every level off by default: the programs print only their own output.
Q_LOGGING_CATEGORY(lcRecordings, "dashplay.recordings", QtFatalMsg)
