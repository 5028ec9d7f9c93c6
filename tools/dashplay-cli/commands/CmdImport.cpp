// dashplay-cli import CARD ARCHIVE
//
// Copies the recorder's card off into ARCHIVE/<recorder clock of the first
// recording>_<card label or "card">/, with SHA256SUMS and import.json, and
// prints that folder. Files already there are left as they are; a file that
// could not be copied is named on stderr (status 1) and the rest go on.
// Ctrl+C stops after the file being copied is dropped.

#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"

#include "evidence/CCardImport.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace cli
{

namespace
{

std::atomic<bool> g_stop{false};

void OnStop(int)
{
    g_stop = true;
}

} // namespace

int cmdImport(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("import"), {QStringLiteral("import CARD ARCHIVE")},
        QStringLiteral("Copies every file of the card (a mount point or folder) into a new folder "
                       "of ARCHIVE named after the recorder's clock of the first recording and the "
                       "card's label, checks each copy by reading it back, and writes SHA256SUMS "
                       "and import.json there. Nothing is overwritten; a second import copies "
                       "only what is new."));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    if (line.Positional().size() != 2)
        return line.UsageError(QStringLiteral("CARD and ARCHIVE"));
    struct sigaction action {
    };
    action.sa_handler = OnStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr); // the terminal closed
    const bool terminal = ::isatty(STDERR_FILENO);
    int shown = -1;
    const auto progress = [&](std::int64_t done, std::int64_t total, const QString &) {
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (terminal && percent != shown) {
            shown = percent;
            std::fprintf(stderr, "\rimport: %3d%%\033[K", percent);
        }
        return !g_stop;
    };
    evidence::CCardImport import;
    evidence::ImportOutcome outcome;
    QString error;
    const bool ok = import.Run(line.Positional()[0], line.Positional()[1], progress, outcome, error);
    if (terminal)
        std::fputs("\r\033[K", stderr);
    if (import.Cancelled())
        return fail(QStringLiteral("import: cancelled; the files copied so far are whole"), 130);
    if (!error.isEmpty())
        return fail(QStringLiteral("import: ") + error);
    for (const QString &problem : outcome.failed)
        err(QStringLiteral("import: ") + problem);
    out(outcome.folder + QLatin1Char('\n'));
    return ok ? 0 : 1;
}

} // namespace cli
