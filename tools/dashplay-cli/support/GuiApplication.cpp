/*
 * Builds a QGuiApplication that draws offscreen, unless QT_QPA_PLATFORM already names a platform;
 * Qt reads it during construction.
 */
#include "support/CommandRunner.h"

#include <QGuiApplication>

namespace cli
{

std::unique_ptr<QCoreApplication> GuiApplication(int &argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace cli
