#include "Cli.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct Command {
    const char *name;
    int (*run)(const QStringList &);
    bool needsGui; // draws with QPainter, so it needs a QGuiApplication
    const char *usage;
};

const Command kCommands[] = {
    {"pack", cli::cmdPack, false, "pack build DIR OUT | pack list PACK | pack cat PACK NAME [--page]"},
    {"xml", cli::cmdXml, false, "xml FILE | xml --pack PACK NAME"},
    {"lines", cli::cmdLines, false, "lines [--base] [--pulse] [FILE|-]"},
    {"scan", cli::cmdScan, false, "scan DIR (--pattern PATTERN | --pack PACK --skin NAME) [--ext TEXT] [--events]"},
    {"card", cli::cmdCard, false, "card show DIR | card set DIR KEY=VALUE... | card default DIR | card clock DIR [TEXT]"},
    {"make-sample", cli::cmdMakeSample, true, "make-sample OUTDIR [options]"},
    {"info", cli::cmdInfo, false, "info FILE"},
    {"track", cli::cmdTrack, false, "track FILE [--pulse] [--format json|csv|gpx|kml]"},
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
    if (command->needsGui) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = QCoreApplication::arguments().mid(2);
    return command->run(args);
}
