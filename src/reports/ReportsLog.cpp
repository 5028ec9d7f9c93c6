#include "reports/ReportsLog.h"

// Every level off by default: the programs print only their own output.
Q_LOGGING_CATEGORY(lcReports, "dashplay.reports", QtFatalMsg)
