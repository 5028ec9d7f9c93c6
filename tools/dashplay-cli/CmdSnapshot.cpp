// dashplay-cli snapshot RECORDING --at SECONDS OUT.jpg [--pack PACK]
//
// Writes the picture the main window's "photo" command writes, with the
// recording paused at SECONDS: the main window is loaded offscreen with its
// skin, the recording opened as a double-click opens it (its rear file
// paired by the skin's name pattern). OUT gets the skin's "capture_ext" when
// it has no extension. The list shows the recordings of its folder. Prints
// the file written.
//
// The window reads the user's settings (speed unit, skin names) from a copy,
// so that nothing the tool does reaches them; there is no password check, as
// the tool reads only files its user can read anyway.

#include "Cli.h"
#include "QuietOutput.h"
#include "WebEngineCheck.h"

#include "app/ReadTextFile.h"
#include "app/ui/CVANTO900Dlg.h"
#include "platform/InstallPaths.h"
#include "playback/player/CQorPlayer.h"
#include "recordings/FolderScan.h"
#include "reports/commands/CapturePaths.h"
#include "reports/commands/Snapshot.h"
#include "skin/widgets/CSkinText.h"
#include "skin/widgets/ControlKind.h"
#include "skin/widgets/StandardMessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>

#include <cmath>

namespace cli
{
namespace
{

const char kUsage[] = "usage: dashplay-cli snapshot RECORDING --at SECONDS OUT.jpg [--pack PACK]";

struct Arguments {
    QString recording, out, pack;
    double seconds = -1;
};

QString Parse(const QStringList &args, Arguments &a)
{
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == u"--at") {
            bool ok = false;
            a.seconds = hasValue ? args[++i].toDouble(&ok) : -1;
            if (!ok || !std::isfinite(a.seconds) || a.seconds < 0)
                return QStringLiteral("--at takes a number of seconds from 0");
        } else if (arg == u"--pack") {
            if (!hasValue)
                return QStringLiteral("--pack needs a file");
            a.pack = args[++i];
        } else if (arg.startsWith(u"--")) {
            return QStringLiteral("unknown option %1").arg(arg);
        } else {
            positional.append(arg);
        }
    }
    if (positional.size() != 2 || a.seconds < 0)
        return QString::fromLatin1(kUsage);
    a.recording = positional[0];
    a.out = positional[1];
    if (!QFileInfo(a.recording).isFile())
        return QStringLiteral("%1: no such file").arg(a.recording);
    if (!a.pack.isEmpty() && !QFileInfo(a.pack).isFile())
        return QStringLiteral("%1: no such file").arg(a.pack);
    return {};
}

// The company and application names of an application description, with the
// defaults a description without them gets.
QStringList StoreNames(const QString &descriptionPath)
{
    QStringList names{QStringLiteral("MyCompany"), QStringLiteral("MyAppName")};
    QString text;
    if (ReadTextFile(descriptionPath, text) == 0)
        return names;
    QXmlStreamReader xml(text);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || (xml.name() != u"company" && xml.name() != u"appliction"))
            continue;
        const int index = xml.name() == u"company" ? 0 : 1;
        if (const QString value = xml.readElementText().trimmed(); !value.isEmpty())
            names[index] = value;
    }
    return names;
}

// Points the settings store at `folder`, holding a copy of what the user's
// store holds for the description's company and application.
void UseCopyOfUserSettings(const QString &descriptionPath, const QString &folder)
{
    const QStringList names = StoreNames(descriptionPath);
    const QString user = QSettings(names[0], names[1]).fileName();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    const QString copy = QSettings(names[0], names[1]).fileName();
    if (QFileInfo(user).isFile()) {
        QDir().mkpath(QFileInfo(copy).path());
        QFile::copy(user, copy);
    }
}

// Runs the event loop for `ms`, sleeping while there is nothing to do.
void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString SkinText(const app::CVANTO900Dlg &window, const QString &name)
{
    const skin::CSkinText *text = window.Skin().GetText(name);
    return text ? text->text : QString();
}

} // namespace

int cmdSnapshot(const QStringList &args)
{
    Arguments a;
    if (const QString problem = Parse(args, a); !problem.isEmpty())
        return fail(problem, 2);

    // The skin's map would start the web engine.
    if (const QString problem = WebEngineStartProblem(QStringLiteral("snapshot")); !problem.isEmpty())
        return fail(problem);

    // The player's description, not one named after this tool.
    const QString description = platform::FindBesideExecutable(QStringLiteral("dashplay.xml"));
    QTemporaryDir settings;
    if (!settings.isValid())
        return fail(QStringLiteral("snapshot: cannot make a temporary folder"));
    UseCopyOfUserSettings(description, settings.path());

    QStringList boxes; // message boxes the window would have shown
    QString problem;
    QString written;
    {
        QuietOutput quiet;
        // Nothing the tool does may make a sound.
        qputenv("GST_AUDIO_SINK_OVERRIDE", "fakeaudiosink");
        skin::ScopedMessageBoxHook hook([&](QWidget *, const QString &text, const QString &, unsigned) {
            boxes.append(QString(text).replace(u'\n', u' '));
            return int(skin::kIdCancel);
        });
        app::MainWindowOptions options;
        options.descriptionPath = description;
        options.skinPackPath = a.pack;
        options.checkPassword = false;
        app::CVANTO900Dlg window(options);
        window.EnsureInitialised();
        playback::CQorPlayer *player = window.Player();
        if (window.Outcome() != app::StartupOutcome::Running || !player) {
            problem = QStringLiteral("cannot load the main window's skin") +
                      (boxes.isEmpty() ? QString() : QStringLiteral(": ") + boxes.join(u' '));
        } else {
            window.show();
            boxes.clear();
            // Listed with the recordings beside it, as the folder dialog
            // would list them, and opened as a double-click on its row.
            const QString recording = QDir::cleanPath(QFileInfo(a.recording).absoluteFilePath());
            CSortStringArray beside;
            ScanFolder(QFileInfo(recording).path(), SkinText(window, QStringLiteral("video_ext")),
                       window.NamePattern(), beside);
            if (!beside.contains(recording))
                beside = CSortStringArray{recording};
            window.ListAndPlay(beside, recording);
            const std::int64_t duration = player->GetDurationMs();
            const auto at = std::int64_t(std::llround(a.seconds * 1000));
            if (player->GetState() != playback::CQorPlayer::kStatePlaying || duration <= 0) {
                problem = QStringLiteral("%1: cannot open the recording").arg(a.recording);
            } else if (at > duration) {
                problem = QStringLiteral("--at %1 is past the end of the recording (%2 s)")
                              .arg(a.seconds)
                              .arg(double(duration) / 1000);
            } else {
                player->Pause();
                // The last picture lies just before the end.
                player->SeekMs(std::int32_t(std::min(at, duration - 1)), true);
                Spin(100); // the views repaint at the new position
                const QString path =
                    reports::PhotoPath(a.out, SkinText(window, QStringLiteral("capture_ext")));
                QString error;
                if (reports::SaveSnapshot(&window, player,
                                          window.GetControl(skin::kKindMap, QStringLiteral("trace_map")),
                                          path, &error))
                    written = path;
                else
                    problem = QStringLiteral("%1: %2").arg(path, error);
            }
            window.OnClose();
        }
    }
    if (!problem.isEmpty())
        return fail(QStringLiteral("snapshot: ") + problem);
    out(written + u'\n');
    return 0;
}

} // namespace cli
