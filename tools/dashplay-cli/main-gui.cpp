// dashplay-cli-gui: the commands of dashplay-cli that build windows (the
// skinned dialogs, the player's main window) offscreen. Run by dashplay-cli
// with its arguments.
#include "commands/Commands.h"
#include "support/CommandRunner.h"

#include "app/kinds/DomainControlKinds.h"

#include <cstdio>

namespace
{

const cli::Command kCommands[] = {
    {"report", cli::cmdReport, cli::WidgetsApplication},
    {"skin", cli::cmdSkin, cli::WidgetsApplication},
    {"snapshot", cli::cmdSnapshot, cli::WidgetsApplication},
};

} // namespace

int main(int argc, char **argv)
{
    if (const cli::Command *command = cli::FindCommand(kCommands, argc > 1 ? argv[1] : nullptr)) {
        // Skins hold the views and the player.
        app::RegisterDomainKinds();
        return cli::RunCommand(*command, argc, argv);
    }
    std::fputs("dashplay-cli-gui is run by dashplay-cli: see dashplay-cli --help\n", stderr);
    return 2;
}
