/*
 * Turns a click or a tool's call into files: a snapshot of the main window, or a snapshot plus a
 * filled workbook. Both commands get the player paused, then a name, then consent to replace, and
 * only then write. A report passes through stages that hand on the base name and the fix:
 * CaptureReport writes the picture, an address lookup may follow, and WriteWorkbook takes that
 * picture from disk. Report puts the lookup on a job's thread and ends in ConcludeReport, while
 * WriteReport runs the same stages in one blocking call.
 */
#include "reports/commands/CReportCommands.h"

#include "reports/CReportWorkbook.h"
#include "reports/ReportCells.h"
#include "reports/commands/CapturePaths.h"
#include "reports/commands/CommandUi.h"
#include "reports/commands/Snapshot.h"

#include "platform/CBackgroundJob.h"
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
#include <memory>

namespace reports
{
namespace
{

// The name of the job that looks up a report's address, a child of the window.
const QString kLookupJob = QStringLiteral("report-address-lookup");

// What the lookup found, written on the job's thread and read once it ended.
struct FoundAddress {
    QString address;
    QString failure;
};

// The wait cursor from construction to destruction.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Override cursors form a stack in Qt, so a copy would pop one entry more than was pushed.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A message box shows the normal arrow, even while the command waits.
int ShowBox(QWidget *owner, const QString &text, const QString &caption, unsigned flags)
{
    // The arrow is pushed only over an existing override and popped after the box, which brings
    // the wait cursor back. Without an override the widgets keep their own cursors.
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

// A text the skin lacks reads as empty, so callers need only one test for "missing or blank".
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

// Pausing keeps the picture and the position from moving on while the save dialog is open. Nothing
// here resumes playback afterwards.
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
    // Only bare file names go into the question. With both report files present it reads:
    // “trip.jpg” and “trip.xlsx” already exist.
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
    // The second button, No, is the default, and any answer but Yes counts as a refusal, so a
    // stray Enter replaces nothing.
    return ShowBox(m_window, text, Caption(), skin::kMbYesNo | skin::kMbIconWarning | skin::kMbDefButton2) ==
           skin::kIdYes;
}

bool CReportCommands::SaveSnapshot(const QString &path, QString &error) const
{
    // The qualified name is needed: inside the class, SaveSnapshot alone would find this member. A
    // template set with SetTemplatePath joins the inputs, so the picture cannot be written over
    // it.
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
    // The extension is settled before the question about replacing, since "shot" may become
    // "shot.jpg" and it is that file which must be checked.
    const QString path = PhotoPath(chosen, Text("capture_ext"));
    if (!MayReplace({path}))
        return;
    QString error;
    // Both values go into one arg() call, so a "%2" inside the path is not mistaken for the place
    // of the error text.
    if (!SaveSnapshot(path, error))
        ShowMessage(QStringLiteral("The picture could not be saved as %1:\n%2").arg(Quoted(path), error),
                    skin::kMbOk | skin::kMbIconError);
}

void CReportCommands::Report()
{
    // One report at a time: the next waits until the last one's address came.
    if (m_window && m_window->findChild<platform::CBackgroundJob *>(kLookupJob, Qt::FindDirectChildrenOnly))
        return;
    playback::CQorPlayer *player = Player();
    if (!player || !ReadyToCapture(*player))
        return;
    // The answer is a base name, not a file: "trip" gives trip.jpg and trip.xlsx.
    const QString chosen =
        CommandUi().GetSaveFileName(m_window, QStringLiteral("Accidents_report"), QString());
    if (chosen.isEmpty())
        return;
    const QString workbook = chosen + QStringLiteral(".xlsx");
    if (!MayReplace({chosen + QStringLiteral(".jpg"), workbook}))
        return;
    // The note in ConcludeReport depends on this text, so a reason left by an earlier report must
    // not survive into this one.
    m_addressMissed.clear();
    drivingdata::CGps fix;
    QString message;
    bool captured = false;
    {
        WaitCursor wait;
        captured = CaptureReport(chosen, fix, message);
    }
    if (!captured) {
        ShowMessage(message, skin::kMbOk | skin::kMbIconError);
        return;
    }
    // With no address to look up, or no window to own the job, the report is finished at once and
    // the template's address field stays as it is.
    const QString url = LookupUrl();
    if (url.isEmpty() || !m_window) {
        ConcludeReport(chosen, fix, QString());
        return;
    }
    // The lookup waits for the network on a job's thread; the window goes on
    // and the workbook is written when the address (or its failure) is in.
    auto found = std::make_shared<FoundAddress>();
    drivingdata::AddressLookupOptions options;
    options.timeoutMs = m_addressTimeoutMs;
    // The callback holds the shared result and not this object, which may be gone before the
    // lookup ends.
    options.onFailure = [found](const QString &failure) { found->failure = failure; };
    // As a child of the window under the name kLookupJob, the job is what the test at the top of
    // Report finds, so it also serves as the "report running" mark.
    auto *job = new platform::CBackgroundJob(m_window);
    job->setObjectName(kLookupJob);
    // A WaitCursor would end with this function. The cursor has to last until the Finished
    // handler, which pops it.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // With the window as context, the handler runs on the window's thread and is dropped if the
    // window is destroyed. It works on a copy of the commands, but the copy still refers to the
    // same skin, which must outlive the lookup because ConcludeReport reads the caption from it.
    QObject::connect(job, &platform::CBackgroundJob::Finished, m_window,
                     [commands = *this, job, chosen, fix, found]() mutable {
                         QGuiApplication::restoreOverrideCursor();
                         job->deleteLater();
                         // A sink is told here, on the window's thread, before the workbook is
                         // written. Without one the reason is kept for ConcludeReport's note.
                         if (!found->failure.isEmpty()) {
                             if (commands.m_addressFailure)
                                 commands.m_addressFailure(found->failure);
                             else
                                 commands.m_addressMissed = found->failure;
                         }
                         commands.ConcludeReport(chosen, fix, found->address);
                     });
    // Started after connecting, so that a quick end is not missed. The thread works on copies and
    // the shared result, and touches neither the skin nor the widgets.
    job->Start([url, fix, options, found](platform::CBackgroundJob::Control &) {
        found->address = drivingdata::LookUpAddress(url, fix, options);
    });
}

void CReportCommands::ConcludeReport(const QString &base, const drivingdata::CGps &fix,
                                     const QString &address)
{
    const QString workbook = base + QStringLiteral(".xlsx");
    QString message;
    bool written = false;
    {
        // The inner block ends the wait cursor before any message is shown.
        WaitCursor wait;
        written = WriteWorkbook(base, fix, address, message);
    }
    if (!written) {
        ShowMessage(message, skin::kMbOk | skin::kMbIconError);
        return;
    }
    // A missing address does not fail the report. Only the first line of the reason is shown.
    if (!m_addressMissed.isEmpty())
        skin::ShowMessageNote(m_window,
                              QStringLiteral("The report was saved without the street address: %1")
                                  .arg(m_addressMissed.section(u'\n', 0, 0)),
                              Caption(), skin::kMbOk | skin::kMbIconInformation);
    // The workbook is already saved at this point, so a failure to open it is told as information,
    // with the path.
    if (!CommandUi().OpenFile(workbook))
        ShowMessage(QStringLiteral("The report was saved as %1.\nNo application is set up to open it.")
                        .arg(Quoted(workbook)),
                    skin::kMbOk | skin::kMbIconInformation);
}

// Blocks the calling thread during the lookup. A failed lookup leaves the address empty and the
// workbook is still written; false comes only from the picture or the workbook.
bool CReportCommands::WriteReport(const QString &base, QString &message)
{
    drivingdata::CGps fix;
    if (!CaptureReport(base, fix, message))
        return false;
    QString address;
    if (const QString url = LookupUrl(); !url.isEmpty()) {
        drivingdata::AddressLookupOptions options;
        options.timeoutMs = m_addressTimeoutMs;
        // Told after the workbook is written, not in the middle of it.
        options.onFailure = m_addressFailure ? m_addressFailure
                                             : [this](const QString &failure) { m_addressMissed = failure; };
        address = drivingdata::LookUpAddress(url, fix, options);
    }
    return WriteWorkbook(base, fix, address, message);
}

bool CReportCommands::CaptureReport(const QString &base, drivingdata::CGps &fix, QString &message) const
{
    playback::CQorPlayer *player = Player();
    if (!player) {
        message = QStringLiteral("There is no player in the main window.");
        return false;
    }
    const QString picture = base + QStringLiteral(".jpg");
    QString error;
    if (!SaveSnapshot(picture, error)) {
        message = QStringLiteral("The picture could not be saved as %1:\n%2").arg(Quoted(picture), error);
        return false;
    }
    // The clamp comes before the narrowing cast, which would otherwise wrap: -1 would become
    // 4294967295 and pick a fix at the far end instead of the start.
    const std::int64_t position =
        std::clamp<std::int64_t>(player->GetPositionMs(), 0, std::numeric_limits<std::uint32_t>::max());
    fix = drivingdata::SampleAt(m_fixes, std::uint32_t(position));
    return true;
}

QString CReportCommands::LookupUrl() const
{
    // A recording without fixes has no position to look up.
    return m_fixes.isEmpty() ? QString() : m_addressUrl.value_or(Text("address_url"));
}

// Needs the picture CaptureReport wrote for the same base. If the workbook fails, that picture
// stays on disk.
bool CReportCommands::WriteWorkbook(const QString &base, const drivingdata::CGps &fix, const QString &address,
                                    QString &message) const
{
    const QString picture = base + QStringLiteral(".jpg");
    const QString workbookPath = base + QStringLiteral(".xlsx");
    CReportWorkbook book;
    const QString templatePath = m_templatePath.isEmpty()
                                     ? platform::FindBesideExecutable(QStringLiteral("Report.src"))
                                     : m_templatePath;
    if (!book.OpenWorkbook(templatePath)) {
        message = QStringLiteral("Loading Excel file fail...\n\n") + book.ErrorString();
        return false;
    }
    // The report's own date is the moment of writing, after any wait for the address, not the
    // moment of the click.
    FillReportCells(book, std::time(nullptr), fix.time, address);
    // A failed insertion skips the save, so no workbook without its picture is written. The
    // template actually opened, the default one included, is among the inputs and cannot be
    // overwritten.
    if (!book.InsertPicture(picture, kPictureThreshold) ||
        !book.Save(workbookPath, m_existing, m_inputs + QStringList{templatePath})) {
        message = QStringLiteral("The report could not be saved as %1:\n%2")
                      .arg(Quoted(workbookPath), book.ErrorString());
        return false;
    }
    return true;
}

} // namespace reports
