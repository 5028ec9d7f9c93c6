// dashplay-cli snapshot RECORDING --at SECONDS OUT.jpg [--pack PACK] [--force]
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

#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"
#include "support/OutputRules.h"
#include "support/PausedMainWindow.h"
#include "support/QuietOutput.h"
#include "support/WebEngineCheck.h"

#include "app/ReadTextFile.h"
#include "app/ui/CVANTO900Dlg.h"
#include "platform/InstallPaths.h"
#include "reports/commands/CapturePaths.h"
#include "reports/commands/Snapshot.h"
#include "skin/model/CSkinText.h"
#include "skin/model/ControlKind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace cli
{
namespace
{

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

} // namespace

int cmdSnapshot(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("snapshot"),
        {QStringLiteral("snapshot RECORDING --at SECONDS OUT.jpg [--pack PACK] [--force]")},
        QStringLiteral("Opens RECORDING in the player's main window (offscreen, with the user's "
                       "settings copied), pauses it at SECONDS and saves the snapshot picture as "
                       "the player's photo command does."));
    AddRecordingAtOptions(line);
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    RecordingAt a;
    if (const int wrong = ReadRecordingAt(line, a))
        return wrong;
    // A name with its extension is the file written: refused before the
    // window loads. A new one without gets the skin's extension, known only
    // then; an existing one without (a device, a pipe) is what was named.
    if (!QFileInfo(a.out).suffix().isEmpty() || QFileInfo(a.out).exists() || QFileInfo(a.out).isSymLink())
        if (const int refused = RefuseOutputs(QStringLiteral("snapshot"), a, {a.out}))
            return refused;

    // The skin's map would start the web engine.
    if (const QString problem = WebEngineStartProblem(QStringLiteral("snapshot")); !problem.isEmpty())
        return fail(problem);

    // The player's description, not one named after this tool.
    const QString description = platform::FindBesideExecutable(QStringLiteral("dashplay.xml"));
    QTemporaryDir settings;
    if (!settings.isValid())
        return fail(QStringLiteral("snapshot: cannot make a temporary folder"));
    UseCopyOfUserSettings(description, settings.path());

    QString problem;
    QString written;
    {
        QuietOutput quiet;
        PausedMainWindow paused;
        problem = paused.Open(description, a);
        if (problem.isEmpty()) {
            app::CVANTO900Dlg &window = paused.Window();
            const skin::CSkinText *ext = window.Skin().GetText(QStringLiteral("capture_ext"));
            const QString path = reports::PhotoPath(a.out, ext ? ext->text : QString());
            QString error;
            if (reports::SaveSnapshot(&window, window.Player(),
                                      window.GetControl(skin::kKindMap, QStringLiteral("trace_map")), path,
                                      &error, Replacing(a.force), paused.Inputs(a)))
                written = path;
            else
                problem = WithForceHint(error, a.force);
        }
    }
    if (!problem.isEmpty())
        return fail(QStringLiteral("snapshot: ") + problem);
    out(written + u'\n');
    return 0;
}

} // namespace cli
