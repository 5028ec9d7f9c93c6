#pragma once

#include "app/ui/CVANTO900Dlg.h"

#include <QApplication>

namespace app
{

// The player's application object: one per process, made by main() before
// anything else of Qt. Run() shows the main window and runs the event loop
// until that window has closed; the program ends when it has gone.
class CVANTO900App : public QApplication
{
    Q_OBJECT

public:
    CVANTO900App(int &argc, char **argv);

    // Runs the main window with `options` and returns the exit status: 0
    // after a normal end or a cancelled password, 1 when the installation
    // is broken (description or skin missing).
    int Run(const MainWindowOptions &options);
    // Run for a window made already, with whatever application object the
    // process has: the start-up, then the event loop until the window ends.
    static int RunWindow(CVANTO900Dlg &window);
};

} // namespace app
