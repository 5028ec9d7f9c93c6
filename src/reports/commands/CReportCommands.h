#pragma once

#include "drivingdata/CGpsArray.h"
#include "drivingdata/address/AddressLookup.h"
#include "platform/CSafeOutputFile.h"
#include "reports/ReportCells.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace playback
{
class CQorPlayer;
}
namespace skin
{
class CSkin;
}

namespace reports
{

// The main window's "photo" and "report" commands. Made for one command with
// what the main window has, all borrowed for the call:
//
//   reports::CReportCommands(this, Skin(), m_fixes).Photo();   // "photo" click
//   reports::CReportCommands(this, Skin(), m_fixes).Report();  // "report" click
//
// mainWindow owns the dialogs and message boxes and is what the snapshot
// shows; skin is its skin, which gives the texts ("app_title",
// "error_capture", "capture_filter", "capture_ext", "address_url"), the
// skin message box and the controls "qorplayer" (kind 17) and "trace_map"
// (kind 7); fixes is the open recording's fix sequence. Without a
// "qorplayer" the commands do nothing.
//
// Dialogs go through CommandUi() and message boxes through
// skin::ShowMessageBox, whose stand-ins answer in tests.
class CReportCommands
{
public:
    // The report picture's fitting rule: boxes wider than this get the
    // picture's height set, others its width.
    static constexpr double kPictureThreshold = kReportPictureThreshold;

    CReportCommands(QWidget *mainWindow, const skin::CSkin &skin, const drivingdata::CGpsArray &fixes);

    // Pauses a playing recording (a stopped one gets "error_capture"), asks
    // for a file name and writes the snapshot there as JPEG: the name's own
    // extension, or "capture_ext" when it has none.
    void Photo();
    // Pauses as Photo does, asks for a name (starting with
    // "Accidents_report") and writes NAME.jpg and NAME.xlsx (WriteReport)
    // under the wait cursor, then opens the workbook with the desktop's
    // application for it. Existing files are replaced only when the user
    // agrees, once for both. The street address is looked up on a job's
    // thread: the workbook is written from the window's event loop once it
    // came or failed (a copy of these commands finishes the report), and no
    // other report starts meanwhile.
    void Report();

    // The snapshot the photo command writes, written to path as it stands
    // (no extension rule, no question): the main window with the player's
    // current pictures. For tools such as dashplay-cli snapshot. False, with
    // the reason in error, when it cannot be written.
    bool SaveSnapshot(const QString &path, QString &error) const;

    // The report's two files for the name base as the player stands now:
    // base + ".jpg", the snapshot, and base + ".xlsx", the template with
    // today's date, the date, time and address of the fix at the playback
    // position and the picture. Replaces existing files; asks nothing, but
    // an address lookup failure goes to the address failure sink. False, with
    // the message for the user in message, when a file cannot be written.
    bool WriteReport(const QString &base, QString &message);

    // The address service's template instead of the skin's "address_url".
    void SetAddressUrl(const QString &urlTemplate) { m_addressUrl = urlTemplate; }
    void SetAddressTimeoutMs(int ms) { m_addressTimeoutMs = ms; }
    // The open recording, whose name the photo's Save As proposes.
    void SetRecording(const QString &path) { m_recording = path; }
    // The report template instead of "Report.src" beside the executable.
    void SetTemplatePath(const QString &path) { m_templatePath = path; }
    // What the outputs may replace: by default an existing file (the
    // commands ask first), never one of `inputs` (the open recording's
    // files, the template and the skin pack are never written).
    void SetOutputRules(platform::CSafeOutputFile::Existing existing, QStringList inputs)
    {
        m_existing = existing;
        m_inputs = std::move(inputs);
    }
    // Where a failed address lookup is told; by default, once the workbook
    // is written, a note over the main window that it has no address.
    void SetAddressFailureSink(std::function<void(const QString &)> sink)
    {
        m_addressFailure = std::move(sink);
    }

    // The skin's player, or null.
    playback::CQorPlayer *Player() const;

private:
    bool ReadyToCapture(playback::CQorPlayer &player) const;
    // The report's picture for base, and the fix at the playback position.
    bool CaptureReport(const QString &base, drivingdata::CGps &fix, QString &message) const;
    // The address service's template when the recording has a fix to look
    // up, or empty.
    QString LookupUrl() const;
    bool WriteWorkbook(const QString &base, const drivingdata::CGps &fix, const QString &address,
                       QString &message) const;
    // Writes the workbook and tells the user what came of it.
    void ConcludeReport(const QString &base, const drivingdata::CGps &fix, const QString &address);
    bool MayReplace(const QStringList &paths) const;
    QString Text(const char *name) const;
    QString Caption() const;
    void ShowMessage(const QString &text, unsigned flags) const;

    QWidget *m_window;
    const skin::CSkin &m_skin;
    const drivingdata::CGpsArray &m_fixes;
    std::optional<QString> m_addressUrl; // none: the skin's
    int m_addressTimeoutMs = drivingdata::AddressLookupOptions::kDefaultTimeoutMs;
    QString m_templatePath;
    platform::CSafeOutputFile::Existing m_existing = platform::CSafeOutputFile::Existing::Replace;
    QStringList m_inputs;
    std::function<void(const QString &)> m_addressFailure;
    QString m_addressMissed; // why the last report has no address
    QString m_recording;
};

} // namespace reports
