#include "support/CommandRunner.h"

#include <QApplication>

namespace cli
{

std::unique_ptr<QCoreApplication> WidgetsApplication(int &argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Skins may hold web maps: the web engine shares the widgets' GL
    // contexts, which must be said before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace cli
