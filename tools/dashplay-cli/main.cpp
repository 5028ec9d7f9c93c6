#include "commands/Commands.h"
#include "support/Cli.h"

#include "app/kinds/DomainControlKinds.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

// What a command needs of Qt before it runs.
enum class Needs {
    Core,    // files and numbers only
    Gui,     // draws with QPainter: a QGuiApplication
    Widgets, // builds windows (skinned dialogs, the player): a QApplication
};

struct Command {
    const char *name;
    int (*run)(const QStringList &);
    Needs needs;
    const char *usage;
};

const Command kCommands[] = {
    {"pack", cli::cmdPack, Needs::Core, "pack build DIR OUT | pack list PACK | pack cat PACK NAME [--page]"},
    {"xml", cli::cmdXml, Needs::Core, "xml FILE | xml --pack PACK NAME"},
    {"lines", cli::cmdLines, Needs::Core, "lines [--base] [--pulse] [FILE|-]"},
    {"scan", cli::cmdScan, Needs::Core,
     "scan DIR (--pattern PATTERN | --pack PACK --skin NAME) [--ext TEXT] [--events]"},
    {"card", cli::cmdCard, Needs::Core,
     "card show DIR | card set DIR KEY=VALUE... | card default DIR | card clock DIR [TEXT] | card drives | "
     "card format TARGET [--yes]"},
    {"make-sample", cli::cmdMakeSample, Needs::Gui, "make-sample OUTDIR [options]"},
    {"info", cli::cmdInfo, Needs::Core, "info FILE"},
    {"repair", cli::cmdRepair, Needs::Core, "repair FILE OUT [--reference HEALTHY]"},
    {"track", cli::cmdTrack, Needs::Core, "track FILE [--pulse] [--format json|csv|gpx|kml]"},
    {"report", cli::cmdReport, Needs::Widgets,
     "report RECORDING --at SECONDS OUT [--address-url TEMPLATE] [--pack PACK]"},
    {"skin", cli::cmdSkin, Needs::Widgets,
     "skin render PACK NAME OUT.png [--screen WxH] | skin lint PACK [NAME]"},
    {"snapshot", cli::cmdSnapshot, Needs::Widgets, "snapshot RECORDING --at SECONDS OUT.jpg [--pack PACK]"},
    {"export", cli::cmdExport, Needs::Gui,
     "export RECORDING --from SECONDS --to SECONDS OUTDIR [--video] [--package] [--address-url TEMPLATE] "
     "[--mph]"},
};

int usage()
{
    std::fputs("usage: dashplay-cli COMMAND ...\n", stderr);
    for (const Command &c : kCommands)
        std::fprintf(stderr, "  dashplay-cli %s\n", c.usage);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    const Command *command = nullptr;
    for (const Command &c : kCommands)
        if (std::strcmp(argv[1], c.name) == 0)
            command = &c;
    if (!command)
        return usage();

    std::unique_ptr<QCoreApplication> app;
    if (command->needs != Needs::Core && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    switch (command->needs) {
    case Needs::Core:
        app = std::make_unique<QCoreApplication>(argc, argv);
        break;
    case Needs::Gui:
        app = std::make_unique<QGuiApplication>(argc, argv);
        break;
    case Needs::Widgets:
        // Skins may hold web maps: the web engine shares the widgets' GL
        // contexts, which must be said before the application exists.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        {
            // The toolkit's notes on the desktop (no runtime folder ...) are
            // not the command's output.
            const QtMessageHandler previous =
                qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
            app = std::make_unique<QApplication>(argc, argv);
            qInstallMessageHandler(previous);
        }
        break;
    }
    // Skins hold the views and the player.
    app::RegisterDomainKinds();
    QStringList args = QCoreApplication::arguments().mid(2);
    return command->run(args);
}
