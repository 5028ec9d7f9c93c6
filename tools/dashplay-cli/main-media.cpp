// dashplay-cli-media: the commands of dashplay-cli that read or write media
// with FFmpeg (and ask GStreamer which components are installed), drawing
// with Qt Gui where they make pictures. Run by
// dashplay-cli with its arguments.
#include "commands/Commands.h"
#include "support/CommandRunner.h"

#include <cstdio>

namespace
{

const cli::Command kCommands[] = {
    {"make-sample", cli::cmdMakeSample, cli::GuiApplication},
    {"info", cli::cmdInfo, cli::CoreApplication},
    {"repair", cli::cmdRepair, cli::CoreApplication},
    {"track", cli::cmdTrack, cli::CoreApplication}, // files whose edit list moves times
    {"export", cli::cmdExport, cli::GuiApplication},
    {"trips", cli::cmdTrips, cli::CoreApplication}, // the jolts' finder is the export's
};

} // namespace

int main(int argc, char **argv)
{
    if (const cli::Command *command = cli::FindCommand(kCommands, argc > 1 ? argv[1] : nullptr))
        return cli::RunCommand(*command, argc, argv);
    std::fputs("dashplay-cli-media is run by dashplay-cli: see dashplay-cli --help\n", stderr);
    return 2;
}
