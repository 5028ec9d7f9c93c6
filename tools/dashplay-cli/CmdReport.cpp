// dashplay-cli report RECORDING --at SECONDS OUT [--address-url TEMPLATE] [--pack PACK]
//
// Writes OUT.jpg and OUT.xlsx as the main window's "report" command does with
// the recording paused at SECONDS, without dialogs: the main window's skin is
// loaded offscreen, the recording opened as a double-click opens it (its rear
// file paired by the skin's name pattern). Prints the two files written.

#include "Cli.h"
#include "QuietOutput.h"
#include "WebEngineCheck.h"

#include "app/ui/CVANTO900Dlg.h"
#include "platform/InstallPaths.h"
#include "playback/player/CQorPlayer.h"
#include "reports/commands/CReportCommands.h"
#include "skin/widgets/StandardMessageBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <cmath>

namespace cli
{
namespace
{

void Spin(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

struct Arguments {
    QString recording, out, addressUrl, pack;
    bool hasAddressUrl = false;
    double seconds = -1;
};

QString Parse(const QStringList &args, Arguments &a)
{
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--at")) {
            bool ok = false;
            a.seconds = hasValue ? args[++i].toDouble(&ok) : -1;
            if (!ok || !std::isfinite(a.seconds) || a.seconds < 0)
                return QStringLiteral("--at takes a number of seconds from 0");
        } else if (arg == QLatin1String("--address-url")) {
            if (!hasValue)
                return QStringLiteral("--address-url needs a template");
            a.addressUrl = args[++i];
            a.hasAddressUrl = true;
        } else if (arg == QLatin1String("--pack")) {
            if (!hasValue)
                return QStringLiteral("--pack needs a file");
            a.pack = args[++i];
        } else if (arg.startsWith(QLatin1String("--"))) {
            return QStringLiteral("unknown option %1").arg(arg);
        } else {
            positional.append(arg);
        }
    }
    if (positional.size() != 2 || a.seconds < 0)
        return QStringLiteral(
            "usage: dashplay-cli report RECORDING --at SECONDS OUT [--address-url TEMPLATE] "
            "[--pack PACK]");
    a.recording = positional[0];
    a.out = positional[1];
    if (!QFileInfo(a.recording).isFile())
        return QStringLiteral("%1: no such file").arg(a.recording);
    if (!a.pack.isEmpty() && !QFileInfo(a.pack).isFile())
        return QStringLiteral("%1: no such file").arg(a.pack);
    return {};
}

} // namespace

int cmdReport(const QStringList &args)
{
    Arguments a;
    if (const QString problem = Parse(args, a); !problem.isEmpty())
        return fail(problem, 2);
    // The skin's map would start the web engine.
    if (const QString problem = WebEngineStartProblem(QStringLiteral("report")); !problem.isEmpty())
        return fail(problem);

    // The window binds and writes back its settings: here they live and die
    // in a folder of the tool's own, so the user's settings stay untouched.
    QTemporaryDir settings;
    if (!settings.isValid())
        return fail(QStringLiteral("cannot make a temporary folder"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());

    QStringList boxes;    // message boxes the window would have shown
    QStringList warnings; // what the report went on without
    QString problem;
    QStringList written;
    {
        QuietOutput quiet;
        skin::ScopedMessageBoxHook hook([&](QWidget *, const QString &text, const QString &, unsigned) {
            boxes.append(text);
            return int(skin::kIdCancel);
        });
        app::MainWindowOptions options;
        // The player's description, not one named after this tool.
        options.descriptionPath = platform::FindBesideExecutable(QStringLiteral("dashplay.xml"));
        options.skinPackPath = a.pack;
        options.checkPassword = false;
        app::CVANTO900Dlg window(options);
        window.EnsureInitialised();
        playback::CQorPlayer *player = window.Player();
        if (window.Outcome() != app::StartupOutcome::Running || !player) {
            problem = QStringLiteral("cannot load the main window's skin") +
                      (boxes.isEmpty() ? QString() : QStringLiteral(": ") + boxes.join(QLatin1Char(' ')));
        } else {
            window.show();
            window.ListAndPlay({QFileInfo(a.recording).absoluteFilePath()});
            const int64_t duration = player->GetDurationMs();
            const auto at = static_cast<int64_t>(std::llround(a.seconds * 1000));
            if (player->GetState() != playback::CQorPlayer::kStatePlaying || duration <= 0) {
                problem = QStringLiteral("%1: cannot open the recording").arg(a.recording);
            } else if (at > duration) {
                problem = QStringLiteral("--at %1 is past the end of the recording (%2 s)")
                              .arg(a.seconds)
                              .arg(double(duration) / 1000);
            } else {
                player->Pause();
                player->SeekMs(int32_t(std::min(at, duration - 1)), true);
                Spin(100); // the views and the map take the new position
                reports::CReportCommands commands(&window, window.Skin(), window.Fixes());
                if (a.hasAddressUrl)
                    commands.SetAddressUrl(a.addressUrl);
                commands.SetAddressFailureSink([&](const QString &m) { warnings.append(m); });
                QString message;
                if (commands.WriteReport(a.out, message))
                    written = {a.out + QStringLiteral(".jpg"), a.out + QStringLiteral(".xlsx")};
                else
                    problem = message;
            }
        }
    }
    for (const QString &w : warnings)
        err(QStringLiteral("address lookup: ") + w);
    if (!problem.isEmpty())
        return fail(QString(problem).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    for (const QString &path : written)
        out(path + QLatin1Char('\n'));
    return 0;
}

} // namespace cli
