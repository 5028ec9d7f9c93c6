// dashplay-cli report RECORDING --at SECONDS OUT [--address-url TEMPLATE] [--pack PACK] [--force]
//
// Writes OUT.jpg and OUT.xlsx as the main window's "report" command does with
// the recording paused at SECONDS, without dialogs: the main window's skin is
// loaded offscreen, the recording opened as a double-click opens it (its rear
// file paired by the skin's name pattern). Prints the two files written.

#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"
#include "support/OutputRules.h"
#include "support/PausedMainWindow.h"
#include "support/QuietOutput.h"
#include "support/WebEngineCheck.h"

#include "app/ui/CVANTO900Dlg.h"
#include "platform/InstallPaths.h"
#include "reports/commands/CReportCommands.h"

#include <QSettings>
#include <QTemporaryDir>

namespace cli
{

int cmdReport(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("report"),
        {QStringLiteral(
            "report RECORDING --at SECONDS OUT [--address-url TEMPLATE] [--pack PACK] [--force]")},
        QStringLiteral("Opens RECORDING in the player's main window (offscreen), pauses it at "
                       "SECONDS and writes the accident report as the player's report command "
                       "does: OUT.jpg and the workbook OUT.xlsx; prints both paths."));
    AddRecordingAtOptions(line);
    line.AddValue(QStringLiteral("address-url"), QStringLiteral("TEMPLATE"),
                  QStringLiteral("The address service's request, with the position's placeholders as in the "
                                 "skin's \"address_url\" text (default: that text)."));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    RecordingAt a;
    if (const int wrong = ReadRecordingAt(line, a))
        return wrong;
    if (const int exists = RefuseOutputs(QStringLiteral("report"), a,
                                         {a.out + QStringLiteral(".jpg"), a.out + QStringLiteral(".xlsx")}))
        return exists;
    const QString addressOption = QStringLiteral("address-url");
    // The skin's map would start the web engine.
    if (const QString problem = WebEngineStartProblem(QStringLiteral("report")); !problem.isEmpty())
        return fail(problem);

    // The window binds and writes back its settings: here they live and die
    // in a folder of the tool's own, so the user's settings stay untouched.
    QTemporaryDir settings;
    if (!settings.isValid())
        return fail(QStringLiteral("report: cannot make a temporary folder"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    QStringList warnings; // what the report went on without
    QString problem;
    QStringList written;
    {
        QuietOutput quiet;
        PausedMainWindow paused;
        // The player's description, not one named after this tool.
        problem = paused.Open(platform::FindBesideExecutable(QStringLiteral("dashplay.xml")), a);
        if (problem.isEmpty()) {
            app::CVANTO900Dlg &window = paused.Window();
            reports::CReportCommands commands(&window, window.Skin(), window.Fixes());
            if (line.IsSet(addressOption))
                commands.SetAddressUrl(line.Value(addressOption));
            commands.SetAddressFailureSink([&](const QString &m) { warnings.append(m); });
            commands.SetOutputRules(Replacing(a.force), paused.Inputs(a));
            QString message;
            if (commands.WriteReport(a.out, message))
                written = {a.out + QStringLiteral(".jpg"), a.out + QStringLiteral(".xlsx")};
            else
                problem = WithForceHint(message, a.force);
        }
    }
    for (const QString &w : warnings)
        err(QStringLiteral("address lookup: ") + w);
    if (!problem.isEmpty())
        return fail(QStringLiteral("report: ") +
                    QString(problem).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    for (const QString &path : written)
        out(path + QLatin1Char('\n'));
    return 0;
}

} // namespace cli
