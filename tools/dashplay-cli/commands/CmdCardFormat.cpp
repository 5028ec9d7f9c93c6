#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"

#include "platform/disks/RemovableDrive.h"
#include "sdcard/drives/CFormatWorker.h"
#include "sdcard/drives/FindRemovableDrives.h"

#include <QTextStream>

#include <cstdio>
#include <unistd.h>

// dashplay-cli card drives | card format TARGET [--yes] [--force]
//
// drives prints the roots of the removable drives, one a line, in the order
// the drive selection offers them. format erases TARGET (an image file or a
// block device the user may write) and writes an empty FAT32 file system with
// 32 KiB clusters, printing the percentage done on stderr. Without --yes it
// asks on the terminal first, and refuses when there is none.
namespace cli
{

namespace
{

bool Confirmed(const QString &target)
{
    if (!::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO))
        return false;
    std::fprintf(stderr, "Erase everything on %s and format it as FAT32? [y/N] ",
                 target.toLocal8Bit().constData());
    std::fflush(stderr);
    const QString answer = QTextStream(stdin).readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

} // namespace

int cmdCardDrives(const CommandLine &line, const QStringList &args)
{
    if (!args.isEmpty() || line.IsSet(QStringLiteral("yes")))
        return line.UsageError(QStringLiteral("drives takes no arguments"));
    for (const platform::RemovableDrive &drive : sdcard::FindRemovableDrives())
        out(drive.root + QLatin1Char('\n'));
    return 0;
}

int cmdCardFormat(const CommandLine &line, const QStringList &targets)
{
    const bool yes = line.IsSet(QStringLiteral("yes"));
    if (targets.size() != 1)
        return line.UsageError(QStringLiteral("format takes one TARGET"));
    const QString &target = targets[0];
    // Only a target that would be formatted is asked about.
    sdcard::CFormatWorker worker;
    worker.SetForce(line.IsSet(QStringLiteral("force")));
    if (!worker.CheckPath(target))
        return fail(QStringLiteral("card: %1").arg(worker.Error()));
    if (!yes && !Confirmed(target))
        return fail(
            QStringLiteral("card: %1 not formatted (confirm on a terminal, or give --yes)").arg(target));

    const bool formatted =
        worker.FormatPath(target, [](int percent) { err(QStringLiteral("%1%").arg(percent)); });
    if (!formatted)
        return fail(QStringLiteral("card: %1").arg(worker.Error()));
    return 0;
}

} // namespace cli
