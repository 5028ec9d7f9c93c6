#include "playback/PlaybackLog.h"

// Every level off by default: the programs print only their own output.
Q_LOGGING_CATEGORY(lcPlayback, "dashplay.playback", QtFatalMsg)
