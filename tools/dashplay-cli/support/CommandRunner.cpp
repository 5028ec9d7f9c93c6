#include "support/CommandRunner.h"

#include "support/Cli.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <new>

namespace cli
{
namespace
{

QtMessageHandler g_toolkitHandler = nullptr;

// The toolkit's notes (no runtime folder, a file position it could not set,
// fonts ...) are not the command's output. The program's own logging
// categories ("dashplay.*"), when turned on, still reach stderr.
void QuietToolkit(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool own = context.category && qstrncmp(context.category, "dashplay", 8) == 0;
    if ((own || type == QtFatalMsg) && g_toolkitHandler)
        g_toolkitHandler(type, context, message);
}

} // namespace

std::unique_ptr<QCoreApplication> CoreApplication(int &argc, char **argv)
{
    return std::make_unique<QCoreApplication>(argc, argv);
}

int RunCommand(const Command &command, int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        g_toolkitHandler = qInstallMessageHandler(QuietToolkit);
    try {
        const std::unique_ptr<QCoreApplication> app = command.application(argc, argv);
        return command.run(QCoreApplication::arguments().mid(2));
    } catch (const std::bad_alloc &) {
        // Input that claims more than the machine holds (a pack with huge
        // entries, a track of absurd size) ends here, not in an abort.
        std::fprintf(stderr, "%s: out of memory: the input needs more memory than is available\n",
                     command.name);
        return 1;
    }
}

} // namespace cli
