#include "reports/commands/CReportCommands.h"

#include "reports/CReportWorkbook.h"
#include "reports/ReportCells.h"
#include "reports/commands/CapturePaths.h"
#include "reports/commands/CommandUi.h"
#include "reports/commands/Snapshot.h"

#include "platform/InstallPaths.h"
#include "playback/player/CQorPlayer.h"
#include "skin/dialogs/StandardMessageBox.h"
#include "skin/model/CSkin.h"
#include "skin/model/CSkinText.h"
#include "skin/model/ControlKind.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <ctime>
#include <limits>

namespace reports
{
namespace
{

// The wait cursor from construction to destruction.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A message box shows the normal arrow, even while the command waits.
int ShowBox(QWidget *owner, const QString &text, const QString &caption, unsigned flags)
{
    const bool waiting = QGuiApplication::overrideCursor() != nullptr;
    if (waiting)
        QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const int result = skin::ShowMessageBox(owner, text, caption, flags);
    if (waiting)
        QGuiApplication::restoreOverrideCursor();
    return result;
}

QString Quoted(const QString &path)
{
    return QStringLiteral("\u201c%1\u201d").arg(QDir::toNativeSeparators(path));
}

} // namespace

CReportCommands::CReportCommands(QWidget *mainWindow, const skin::CSkin &skin,
                                 const drivingdata::CGpsArray &fixes)
    : m_window(mainWindow), m_skin(skin), m_fixes(fixes)
{
}

playback::CQorPlayer *CReportCommands::Player() const
{
    return m_skin.GetControlAs<playback::CQorPlayer>(skin::kKindQorPlayer, QStringLiteral("qorplayer"));
}

QString CReportCommands::Text(const char *name) const
{
    const skin::CSkinText *text = m_skin.GetText(QLatin1String(name));
    return text ? text->text : QString();
}

QString CReportCommands::Caption() const
{
    const QString title = Text("app_title");
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

void CReportCommands::ShowMessage(const QString &text, unsigned flags) const
{
    ShowBox(m_window, text, Caption(), flags);
}

bool CReportCommands::ReadyToCapture(playback::CQorPlayer &player) const
{
    switch (player.GetState()) {
    case playback::CQorPlayer::kStatePlaying:
        player.Pause();
        return true;
    case playback::CQorPlayer::kStatePaused:
        return true;
    default:
        m_skin.SkinMessageBox(m_window, QStringLiteral("error_capture"), QStringLiteral("app_title"),
                              skin::kMbOk);
        return false;
    }
}

bool CReportCommands::MayReplace(const QStringList &paths) const
{
    QStringList existing;
    for (const QString &p : paths)
        if (QFileInfo::exists(p))
            existing.append(Quoted(QFileInfo(p).fileName()));
    if (existing.isEmpty())
        return true;
    const QString text =
        existing.size() == 1
            ? QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(existing[0])
            : QStringLiteral("%1 already exist.\nDo you want to replace them?")
                  .arg(existing.join(QStringLiteral(" and ")));
    return ShowBox(m_window, text, Caption(), skin::kMbYesNo | skin::kMbIconWarning | skin::kMbDefButton2) ==
           skin::kIdYes;
}

bool CReportCommands::SaveSnapshot(const QString &path, QString &error) const
{
    return reports::SaveSnapshot(m_window, Player(),
                                 m_skin.GetControl(skin::kKindMap, QStringLiteral("trace_map")), path, &error,
                                 m_existing, m_inputs + QStringList{m_templatePath});
}

void CReportCommands::Photo()
{
    playback::CQorPlayer *player = Player();
    if (!player || !ReadyToCapture(*player))
        return;
    const QString chosen = CommandUi().GetSaveFileName(
        m_window, ProposedPhotoName(m_recording, player->GetPositionMs(), Text("capture_ext")),
        FileDialogFilter(Text("capture_filter")));
    if (chosen.isEmpty())
        return;
    const QString path = PhotoPath(chosen, Text("capture_ext"));
    if (!MayReplace({path}))
        return;
    QString error;
    if (!SaveSnapshot(path, error))
        ShowMessage(QStringLiteral("The picture could not be saved as %1:\n%2").arg(Quoted(path), error),
                    skin::kMbOk | skin::kMbIconError);
}

void CReportCommands::Report()
{
    playback::CQorPlayer *player = Player();
    if (!player || !ReadyToCapture(*player))
        return;
    const QString chosen =
        CommandUi().GetSaveFileName(m_window, QStringLiteral("Accidents_report"), QString());
    if (chosen.isEmpty())
        return;
    const QString workbook = chosen + QStringLiteral(".xlsx");
    if (!MayReplace({chosen + QStringLiteral(".jpg"), workbook}))
        return;
    m_addressMissed.clear();
    {
        WaitCursor wait;
        QString message;
        if (!WriteReport(chosen, message)) {
            ShowMessage(message, skin::kMbOk | skin::kMbIconError);
            return;
        }
    }
    if (!m_addressMissed.isEmpty())
        skin::ShowMessageNote(m_window,
                              QStringLiteral("The report was saved without the street address: %1")
                                  .arg(m_addressMissed.section(u'\n', 0, 0)),
                              Caption(), skin::kMbOk | skin::kMbIconInformation);
    if (!CommandUi().OpenFile(workbook))
        ShowMessage(QStringLiteral("The report was saved as %1.\nNo application is set up to open it.")
                        .arg(Quoted(workbook)),
                    skin::kMbOk | skin::kMbIconInformation);
}

bool CReportCommands::WriteReport(const QString &base, QString &message)
{
    playback::CQorPlayer *player = Player();
    if (!player) {
        message = QStringLiteral("There is no player in the main window.");
        return false;
    }
    const QString picture = base + QStringLiteral(".jpg");
    const QString workbookPath = base + QStringLiteral(".xlsx");
    QString error;
    if (!SaveSnapshot(picture, error)) {
        message = QStringLiteral("The picture could not be saved as %1:\n%2").arg(Quoted(picture), error);
        return false;
    }

    CReportWorkbook book;
    const QString templatePath = m_templatePath.isEmpty()
                                     ? platform::FindBesideExecutable(QStringLiteral("Report.src"))
                                     : m_templatePath;
    if (!book.OpenWorkbook(templatePath)) {
        message = QStringLiteral("Loading Excel file fail...\n\n") + book.ErrorString();
        return false;
    }

    const std::int64_t position =
        std::clamp<std::int64_t>(player->GetPositionMs(), 0, std::numeric_limits<std::uint32_t>::max());
    const drivingdata::CGps fix = drivingdata::SampleAt(m_fixes, std::uint32_t(position));

    // A recording without fixes has no position to look up.
    QString address;
    const QString url = m_addressUrl.value_or(Text("address_url"));
    if (!url.isEmpty() && !m_fixes.isEmpty()) {
        drivingdata::AddressLookupOptions options;
        options.timeoutMs = m_addressTimeoutMs;
        // Told after the workbook is written, not in the middle of it.
        options.onFailure = m_addressFailure ? m_addressFailure
                                             : [this](const QString &failure) { m_addressMissed = failure; };
        address = drivingdata::LookUpAddress(url, fix, options);
    }
    FillReportCells(book, std::time(nullptr), fix.time, address);

    if (!book.InsertPicture(picture, kPictureThreshold) ||
        !book.Save(workbookPath, m_existing, m_inputs + QStringList{templatePath})) {
        message = QStringLiteral("The report could not be saved as %1:\n%2")
                      .arg(Quoted(workbookPath), book.ErrorString());
        return false;
    }
    return true;
}

} // namespace reports
