#include "app/ui/CVANTO900App.h"

#include "controls/DarkPalette.h"

namespace app
{

CVANTO900App::CVANTO900App(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("dashplay"));
    setApplicationVersion(QStringLiteral(DASHPLAY_VERSION));
    setWindowIcon(QIcon(QStringLiteral(":/dashplay/dashplay.svg")));
    setDesktopFileName(QStringLiteral("dashplay"));
    // What the skin does not paint (message boxes, file dialogs, edit boxes,
    // date and time editors, tooltips) takes the skin's dark colours too.
    setPalette(controls::DarkPalette(palette()));
}

int CVANTO900App::Run(const MainWindowOptions &options)
{
    CVANTO900Dlg window(options);
    return RunWindow(window);
}

int CVANTO900App::RunWindow(CVANTO900Dlg &window)
{
    // The password dialogs and messages of the start-up close before the
    // main window shows: closing them must not end the program.
    setQuitOnLastWindowClosed(false);
    // The main window is the application's loop, but not modal: the map
    // window beside it must take the mouse too.
    if (window.EnsureInitialised()) {
        const QMetaObject::Connection ends =
            connect(&window, &QDialog::finished, qApp, &QCoreApplication::quit);
        window.show();
        exec();
        disconnect(ends);
    }
    switch (window.Outcome()) {
    case StartupOutcome::DescriptionMissing:
    case StartupOutcome::SkinMissing:
        return 1;
    default:
        return 0;
    }
}

} // namespace app
