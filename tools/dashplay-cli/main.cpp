// dashplay-cli: the command table. The commands that need Qt Core only run in
// this process; the others in a helper program (support/HelperProgram.h).
#include "commands/Commands.h"
#include "support/CommandRunner.h"
#include "support/HelperProgram.h"

#include <cstdio>
#include <cstring>

namespace
{

using cli::Helper;

// One command of the table: its name, its help line and where it runs. main looks at run first and
// reads helper only when run is null.
struct Entry {
    const char *name;
    const char *usage;
    int (*run)(const QStringList &args); // runs in this process (Qt Core only), or else
    Helper helper;                       // in this helper program
};

// Marks a row whose command has no function in this program; it converts to a null run pointer,
// which main tests.
constexpr auto kElsewhere = nullptr;

// The order here is the order of the help text. A row that names a cmd function needs that
// function linked into this program; rows with kElsewhere do not.
const Entry kCommands[] = {
    {"pack", "pack build DIR OUT [--force] | pack list PACK | pack cat PACK NAME [--page]", cli::cmdPack,
     Helper::Media},
    {"xml", "xml FILE | xml --pack PACK NAME", cli::cmdXml, Helper::Media},
    {"lines", "lines [--base] [--pulse] [FILE|-]", cli::cmdLines, Helper::Media},
    {"scan", "scan DIR (--pattern PATTERN | --pack PACK --skin NAME) [--ext TEXT] [--events]", cli::cmdScan,
     Helper::Media},
    {"card",
     "card show DIR | card set DIR KEY=VALUE... | card default DIR | card clock DIR [TEXT] | card drives | "
     "card "
     "format TARGET [--yes] [--force]",
     cli::cmdCard, Helper::Media},
    {"make-sample", "make-sample OUTDIR [options]", kElsewhere, Helper::Media},
    {"info", "info FILE", kElsewhere, Helper::Media},
    {"repair", "repair FILE OUT [--reference HEALTHY]", kElsewhere, Helper::Media},
    {"track",
     "track FILE... [--pulse] [--format json|csv|gpx|kml] | track --trip N DIR [--gap SECONDS] [...]",
     cli::cmdTrack, Helper::Media},
    {"trips", "trips DIR [--gap SECONDS] [--format json|csv]", kElsewhere, Helper::Media},
    {"report", "report RECORDING --at SECONDS OUT [--address-url TEMPLATE] [--pack PACK] [--force]",
     kElsewhere, Helper::Gui},
    {"skin", "skin render PACK NAME OUT.png [--screen WxH] [--force] | skin lint PACK [NAME]", kElsewhere,
     Helper::Gui},
    {"snapshot", "snapshot RECORDING --at SECONDS OUT.jpg [--pack PACK] [--force]", kElsewhere, Helper::Gui},
    {"export",
     "export RECORDING --from SECONDS --to SECONDS OUTDIR [--video] [--package] [--address-url TEMPLATE] "
     "[--mph] [--tsa-url URL] [--exported-by NAME] [--notes TEXT]",
     kElsewhere, Helper::Media},
    {"verify", "verify PACKAGE [--originals DIR] [--key FINGERPRINT]", cli::cmdVerify, Helper::Media},
    {"import", "import CARD ARCHIVE", cli::cmdImport, Helper::Media},
    {"tiles", "tiles info | tiles clear | tiles mbtiles FILE --route RECORDING... --zoom A-B [--force]",
     cli::cmdTiles, Helper::Media},
};

// The commands, on stderr after a wrong call (status 2), on stdout when asked
// for (status 0).
int Usage(std::FILE *to = stderr)
{
    std::fputs("usage: dashplay-cli COMMAND ...   (dashplay-cli COMMAND --help tells more)\n", to);
    for (const Entry &c : kCommands)
        std::fprintf(to, "  dashplay-cli %s\n", c.usage);
    // The stream decides the status: stderr means a wrong call and gives 2, any other stream gives
    // 0.
    return to == stderr ? 2 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Must come first, as the lines below read argv[1].
    if (argc < 2)
        return Usage();
    // Only help asked for in place of a command is answered here; "track --help" goes on to the
    // command itself.
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return Usage(stdout);
    // The whole name has to match, so "trip" does not start trips.
    for (const Entry &c : kCommands) {
        if (std::strcmp(argv[1], c.name) != 0)
            continue;
        // The helper gets the full argv, command name included, because its own main looks the
        // command up in argv[1] again.
        if (!c.run)
            return cli::RunHelper(c.helper, argv);
        return cli::RunCommand(cli::Command{c.name, c.run, cli::CoreApplication}, argc, argv);
    }
    // Reached when no row matches; the list goes to stderr with status 2.
    return Usage();
}
