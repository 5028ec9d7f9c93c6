/*
 * Opens a recording in the player's own main window and holds it paused at a requested time.
 * AddRecordingAtOptions declares the options, ReadRecordingAt turns the parsed line into a
 * RecordingAt, and RefuseOutputs tests output paths against it. PausedMainWindow::Open then builds
 * the window, lists the recording's folder, starts playback, pauses and seeks. Message boxes
 * raised on the way are answered by the hook and gathered in m_boxes, which Open quotes when the
 * skin does not load. Inputs() and Window() dereference the window that Open creates, so Open has
 * to come first.
 */
#include "support/PausedMainWindow.h"

#include "support/Cli.h"
#include "support/CommandLine.h"
#include "support/OutputRules.h"

#include "platform/UserFile.h"
#include "playback/player/CQorPlayer.h"
#include "recordings/FolderScan.h"
#include "skin/model/CSkinText.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include <sys/stat.h>

namespace cli
{
namespace
{

// Runs the event loop for `ms`, sleeping while there is nothing to do.
void Spin(int ms)
{
    QEventLoop loop;
    // The timer is armed before exec() blocks; its quit is what ends the wait.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString SkinText(const app::CVANTO900Dlg &window, const QString &name)
{
    const skin::CSkinText *text = window.Skin().GetText(name);
    return text ? text->text : QString();
}

} // namespace

void AddRecordingAtOptions(CommandLine &line)
{
    line.AddValue(QStringLiteral("at"), QStringLiteral("SECONDS"),
                  QStringLiteral("The moment of the recording, in seconds from its start (required)."));
    line.AddValue(QStringLiteral("pack"), QStringLiteral("PACK"),
                  QStringLiteral("The skin pack (default: the player's, default.qor)."));
    line.AddFlag(QStringLiteral("force"), QStringLiteral("Replace the output files when they exist."));
}

int ReadRecordingAt(const CommandLine &line, RecordingAt &a)
{
    if (line.Positional().size() != 2)
        return line.UsageError(QStringLiteral("RECORDING and OUT"));
    if (!line.IsSet(QStringLiteral("at")))
        return line.UsageError(QStringLiteral("--at is missing"));
    bool ok = false;
    a.seconds = line.Value(QStringLiteral("at")).toDouble(&ok);
    if (!ok || !std::isfinite(a.seconds) || a.seconds < 0)
        return fail(QStringLiteral("%1: --at takes a number of seconds from 0").arg(line.Command()), 2);
    a.pack = line.Value(QStringLiteral("pack"));
    a.recording = line.Positional()[0];
    a.out = line.Positional()[1];
    a.force = line.IsSet(QStringLiteral("force"));
    // The pack is tested only when --pack was given. A bad argument ends with status 2, like a
    // malformed --at.
    QString problem;
    if (!platform::IsReadableRegularFile(a.recording, problem) ||
        (line.IsSet(QStringLiteral("pack")) && !platform::IsReadableRegularFile(a.pack, problem)))
        return fail(QStringLiteral("%1: %2").arg(line.Command(), problem), 2);
    return 0;
}

int RefuseOutputs(const QString &command, const RecordingAt &a, const QStringList &outputs)
{
    for (const QString &path : outputs) {
        platform::CSafeOutputFile check(path, Replacing(a.force), {a.recording, a.pack});
        if (!check.Acceptable())
            return fail(QStringLiteral("%1: %2").arg(command, WithForceHint(check.Error(), a.force)));
    }
    return 0;
}

QStringList PausedMainWindow::Inputs(const RecordingAt &a) const
{
    QStringList inputs{a.recording};
    // The rear file's path is derived from the recording's by the window's name pattern; an empty
    // one means there is nothing to add.
    CRecordName pattern = m_window->NamePattern();
    pattern.SetPath(a.recording);
    if (const QString rear = pattern.GetRearPath(); !rear.isEmpty())
        inputs << rear;
    if (!a.pack.isEmpty())
        inputs << a.pack;
    return inputs;
}

PausedMainWindow::PausedMainWindow()
    : m_hook([this](QWidget *, const QString &text, const QString &, unsigned) {
          // Line breaks become spaces because Open puts these texts into a one-line problem.
          // Cancel is the answer to each box, as nobody is there to press a button.
          m_boxes.append(QString(text).replace(u'\n', u' '));
          return int(skin::kIdCancel);
      })
{
    // Nothing the tool does may make a sound.
    qputenv("GST_AUDIO_SINK_OVERRIDE", "fakeaudiosink");
}

PausedMainWindow::~PausedMainWindow()
{
    // m_opened is set once the window is shown, so the window is closed properly even when the
    // recording then fails to open.
    if (m_opened)
        m_window->OnClose();
}

QString PausedMainWindow::Open(const QString &descriptionPath, const RecordingAt &a)
{
    app::MainWindowOptions options;
    options.descriptionPath = descriptionPath;
    options.skinPackPath = a.pack;
    options.checkPassword = false;
    m_window = std::make_unique<app::CVANTO900Dlg>(options);
    m_window->EnsureInitialised();
    playback::CQorPlayer *player = m_window->Player();
    if (m_window->Outcome() != app::StartupOutcome::Running || !player)
        return QStringLiteral("cannot load the main window's skin") +
               (m_boxes.isEmpty() ? QString() : QStringLiteral(": ") + m_boxes.join(u' '));
    m_window->show();
    m_opened = true;
    // Start-up boxes are dropped here; Boxes() then holds those raised from opening the recording
    // onwards.
    m_boxes.clear();
    // Listed with the recordings beside it, as the folder dialog would list
    // them, and opened as a double-click on its row.
    const QString recording = QDir::cleanPath(QFileInfo(a.recording).absoluteFilePath());
    CSortStringArray beside;
    ScanFolder(QFileInfo(recording).path(), SkinText(*m_window, QStringLiteral("video_ext")),
               m_window->NamePattern(), beside);
    // The scan may leave the recording out, for instance when its extension is not one the skin
    // names. It is then listed alone, so that it can still be played.
    if (!beside.contains(recording))
        beside = CSortStringArray{recording};
    m_window->ListAndPlay(beside, recording);
    const std::int64_t duration = player->GetDurationMs();
    // Rounded to the nearest millisecond: --at 12.3456 gives 12346.
    const auto at = std::int64_t(std::llround(a.seconds * 1000));
    if (player->GetState() != playback::CQorPlayer::kStatePlaying || duration <= 0)
        return QStringLiteral("%1: cannot open the recording").arg(a.recording) +
               (player->OpenError().isEmpty() ? QString() : QStringLiteral(": ") + player->OpenError());
    // A time equal to the duration passes and is pulled back by the seek below: with 60000 ms,
    // --at 60 lands on 59999.
    if (at > duration)
        return QStringLiteral("--at %1 is past the end of the recording (%2 s)")
            .arg(a.seconds)
            .arg(double(duration) / 1000);
    player->Pause();
    // The last picture lies just before the end.
    player->SeekMs(std::int32_t(std::min(at, duration - 1)), true);
    Spin(100); // the views and the map take the new position
    return {};
}

} // namespace cli
