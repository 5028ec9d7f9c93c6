#include "support/PausedMainWindow.h"

#include "playback/player/CQorPlayer.h"
#include "recordings/FolderScan.h"
#include "skin/model/CSkinText.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace cli
{
namespace
{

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

QString ParseRecordingAt(const QStringList &args, const QString &usage,
                         const QList<std::pair<QString, QString>> &valueOptions, RecordingAt &a,
                         QMap<QString, QString> &values)
{
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        const auto own = std::find_if(valueOptions.begin(), valueOptions.end(),
                                      [&](const auto &option) { return option.first == arg; });
        if (arg == u"--at") {
            bool ok = false;
            a.seconds = hasValue ? args[++i].toDouble(&ok) : -1;
            if (!ok || !std::isfinite(a.seconds) || a.seconds < 0)
                return QStringLiteral("--at takes a number of seconds from 0");
        } else if (arg == u"--pack") {
            if (!hasValue)
                return QStringLiteral("--pack needs a file");
            a.pack = args[++i];
        } else if (own != valueOptions.end()) {
            if (!hasValue)
                return QStringLiteral("%1 needs %2").arg(own->first, own->second);
            values.insert(own->first, args[++i]);
        } else if (arg.startsWith(u"--")) {
            return QStringLiteral("unknown option %1").arg(arg);
        } else {
            positional.append(arg);
        }
    }
    if (positional.size() != 2 || a.seconds < 0)
        return usage;
    a.recording = positional[0];
    a.out = positional[1];
    if (!QFileInfo(a.recording).isFile())
        return QStringLiteral("%1: no such file").arg(a.recording);
    if (!a.pack.isEmpty() && !QFileInfo(a.pack).isFile())
        return QStringLiteral("%1: no such file").arg(a.pack);
    return {};
}

PausedMainWindow::PausedMainWindow()
    : m_hook([this](QWidget *, const QString &text, const QString &, unsigned) {
          m_boxes.append(QString(text).replace(u'\n', u' '));
          return int(skin::kIdCancel);
      })
{
    // Nothing the tool does may make a sound.
    qputenv("GST_AUDIO_SINK_OVERRIDE", "fakeaudiosink");
}

PausedMainWindow::~PausedMainWindow()
{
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
    m_boxes.clear();
    // Listed with the recordings beside it, as the folder dialog would list
    // them, and opened as a double-click on its row.
    const QString recording = QDir::cleanPath(QFileInfo(a.recording).absoluteFilePath());
    CSortStringArray beside;
    ScanFolder(QFileInfo(recording).path(), SkinText(*m_window, QStringLiteral("video_ext")),
               m_window->NamePattern(), beside);
    if (!beside.contains(recording))
        beside = CSortStringArray{recording};
    m_window->ListAndPlay(beside, recording);
    const std::int64_t duration = player->GetDurationMs();
    const auto at = std::int64_t(std::llround(a.seconds * 1000));
    if (player->GetState() != playback::CQorPlayer::kStatePlaying || duration <= 0)
        return QStringLiteral("%1: cannot open the recording").arg(a.recording);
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
