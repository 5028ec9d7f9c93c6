/*
 * Runs the export dialog: it proposes a range, checks what the user types, hands a request to a
 * background job and reports how it went. OnInitDialog loads the skin and fills the boxes, after
 * which edits go through OnRangeEdited and the start button through OnStart. The job leaves its
 * result in m_ok, m_cancelled, m_error and m_outcome, which OnStart resets and Finish reads once
 * the job signals its end. While the job runs, the ways to close the dialog ask it to stop
 * instead.
 */
#include "export/dialogs/CExportDlg.h"

#include "controls/CEditEx.h"
#include "controls/CTextProgressCtrl.h"
#include "export/CClipWriter.h"
#include "export/ExportNames.h"
#include "export/ExportRange.h"
#include "skin/dialogs/StandardMessageBox.h"
#include "skin/model/CSkinArea.h"
#include "skin/model/CSkinItem.h"
#include "skin/model/CSkinText.h"
#include "skin/model/ControlKind.h"
#include "skin/routing/Delegate.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <cmath>

namespace exporting
{

namespace
{

using skin::kKindCheckBox;
using skin::kKindEditBox;
using skin::kKindImgButton;
using skin::kKindStatic;

// Runs a function on a click or a change.
class Handler : public skin::Delegate
{
public:
    explicit Handler(std::function<void()> run) : m_run(std::move(run)) {}
    void OnItem(int, int) override {}
    void OnChange(std::intptr_t) override { m_run(); }
    void OnClick() override { m_run(); }

private:
    std::function<void()> m_run;
};

// The initial value of m_pickFolder, which OnBrowse calls; an empty result means that the user
// chose nothing.
QString DefaultPickFolder(QWidget *owner, const QString &title, const QString &start)
{
    return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

// Seconds as the boxes show and read them (C locale, one decimal).
bool ReadSeconds(const QString &text, std::int64_t &ms)
{
    bool ok = false;
    const double s = QLocale::c().toDouble(text.trimmed(), &ok);
    // The number parser can accept infinity or NaN, so finiteness is tested as well. The upper
    // bound of 1e7 seconds keeps the product below within the range of llround.
    if (!ok || !std::isfinite(s) || s < 0 || s > 1e7)
        return false;
    // Rounded to the nearest millisecond, so 12.345 gives 12345 even when the binary product falls
    // just short of it.
    ms = std::llround(s * 1000);
    return true;
}

} // namespace

CExportDlg::CExportDlg(const QString &layoutName, QWidget *parent)
    : skin::CSkinDialog(parent), m_pickFolder(DefaultPickFolder), m_layoutName(layoutName)
{
    // The job reports in thousandths, which matches the 0 to 1000 range set on the bar in
    // OnInitDialog.
    connect(&m_job, &platform::CBackgroundJob::Progressed, this,
            [this](int permille) { m_progress->SetPos(permille); });
    connect(&m_job, &platform::CBackgroundJob::Finished, this, [this] { Finish(); });
}

// The job, a member, stops a running export and waits for it.
CExportDlg::~CExportDlg() = default;

// A name the skin does not define gives an empty string, so callers need no null check.
QString CExportDlg::Text(const char *name) const
{
    const skin::CSkinText *text = Skin().GetText(QLatin1String(name));
    return text ? text->text : QString();
}

// Reads m_recording and m_outFolder to fill the controls, so both have to be set before the dialog
// is initialised. A skin that fails to load ends the set-up at once, since the lookups below
// depend on its items.
bool CExportDlg::OnInitDialog()
{
    skin::CSkinDialog::OnInitDialog();
    if (!LoadSkin(m_layoutName)) {
        ShowLoadFailure();
        return false;
    }
    // Created in code and placed over the area the skin reserves for it. It stays hidden until
    // SetIdle(false) shows it for a running export.
    m_progress = new controls::CTextProgressCtrl(this);
    if (auto *area = static_cast<skin::CSkinArea *>(GetItem(skin::kItemArea, QStringLiteral("ex_progress"))))
        m_progress->setGeometry(area->rect);
    m_progress->SetRange(0, 1000);
    m_progress->SetPos(0);
    m_progress->SetShowText(false);
    m_progress->hide();
    BindControls();
    // Clips only until the user asks for the video or the package.
    for (const char *name : {"ex_video", "ex_package"})
        if (auto *box = GetControlAs<QCheckBox>(kKindCheckBox, QLatin1String(name)))
            box->setChecked(false);
    if (auto *folder = GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("ex_folder")))
        folder->SetWindowText(m_outFolder);
    if (auto *tsa = GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("ex_tsa")))
        tsa->SetWindowText(m_recording.tsaUrl);
    const auto [from, to] =
        DefaultExportRange(m_recording.jolts, m_recording.positionMs, m_recording.durationMs);
    // Comes last because it fills the range boxes, and through OnRangeEdited also the note, using
    // the controls bound above.
    ShowRange(from, to);
    return true;
}

// Both range boxes share one handler, since the check always needs the two values together. The
// cancel and close buttons share OnCancel, so they behave alike during an export.
void CExportDlg::BindControls()
{
    const auto bind = [this](const char *name, int kind, int event, std::function<void()> run) {
        BindEvent(QLatin1String(name), kind, event, std::make_unique<Handler>(std::move(run)));
    };
    bind("ex_from", kKindEditBox, skin::kEventChange, [this] { OnRangeEdited(); });
    bind("ex_to", kKindEditBox, skin::kEventChange, [this] { OnRangeEdited(); });
    bind("ex_browse", kKindImgButton, skin::kEventClick, [this] { OnBrowse(); });
    bind("ex_start", kKindImgButton, skin::kEventClick, [this] { OnStart(); });
    bind("cancel", kKindImgButton, skin::kEventClick, [this] { OnCancel(); });
    bind("close", kKindImgButton, skin::kEventClick, [this] { OnCancel(); });
}

void CExportDlg::SetStatic(const QString &name, const QString &text)
{
    if (QWidget *label = GetControl(kKindStatic, name)) {
        // The text is kept in the widget's "text" property, where MomentText and NoteText read it
        // back. The redraw afterwards makes the new text visible.
        label->setProperty("text", text);
        RedrawControl(name, kKindStatic);
    }
}

void CExportDlg::ShowRange(std::int64_t fromMs, std::int64_t toMs)
{
    if (auto *from = GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("ex_from")))
        from->SetWindowText(SecondsText(fromMs));
    if (auto *to = GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("ex_to")))
        to->SetWindowText(SecondsText(toMs));
    const std::optional<Jolt> strongest = StrongestJolt(m_recording.jolts);
    // The moment label names the strongest jolt of the recording, whatever range is shown; a jolt
    // at 15500 ms with 0.84 g reads 15.5 and 0.8.
    SetStatic(QStringLiteral("ex_moment"), strongest ? Text("export_jolt")
                                                           .arg(SecondsText(strongest->timeMs),
                                                                QString::number(strongest->strengthG, 'f', 1))
                                                     : Text("export_no_jolt"));
    // Called directly so that the note and the m_rangeShown callback match the new range, without
    // relying on the boxes to report a change made by code.
    OnRangeEdited();
}

// Reads the range from the boxes, and both OnRangeEdited and OnStart depend on it. On false the
// two values may be only partly filled in, so callers must not use them.
bool CExportDlg::Range(std::int64_t &fromMs, std::int64_t &toMs) const
{
    const auto *from = GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("ex_from"));
    const auto *to = GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("ex_to"));
    if (!from || !to || !ReadSeconds(from->GetWindowText(), fromMs) ||
        !ReadSeconds(to->GetWindowText(), toMs))
        return false;
    // In a recording of 60000 ms a start of 59900 passes and one of 60000 does not. A duration of
    // zero or less counts as unknown and sets no limit.
    const bool inside = m_recording.durationMs <= 0 || fromMs < m_recording.durationMs;
    return toMs > fromMs && inside;
}

QString CExportDlg::MomentText() const
{
    const QWidget *label = GetControl(kKindStatic, QStringLiteral("ex_moment"));
    return label ? label->property("text").toString() : QString();
}

QString CExportDlg::NoteText() const
{
    const QWidget *label = GetControl(kKindStatic, QStringLiteral("ex_note"));
    return label ? label->property("text").toString() : QString();
}

// Checks the range after each edit and tells the user where the clip will really begin, as cutting
// starts at a key frame. The callback in m_rangeShown hears of each outcome, including a bad
// range.
void CExportDlg::OnRangeEdited()
{
    std::int64_t from = 0, to = 0;
    if (!Range(from, to)) {
        SetStatic(QStringLiteral("ex_note"),
                  Text("export_bad_range").arg(SecondsText(m_recording.durationMs)));
        // The pair 0, 0 tells the listener that there is no range to show; a valid range cannot
        // look like this, because its end lies after its start.
        if (m_rangeShown)
            m_rangeShown(0, 0);
        return;
    }
    QStringList files{m_recording.front};
    if (!m_recording.rear.isEmpty())
        files << m_recording.rear;
    QString error;
    // The rear file, when there is one, goes into the same lookup, so one start serves both files.
    // A negative result means failure, and error then becomes the note. With 12.5 typed and a
    // start of 12000 ms the note is export_key_moved with 12.0.
    const std::int64_t start = CClipWriter::KeyFrameStart(files, from, error);
    if (start < 0)
        SetStatic(QStringLiteral("ex_note"), error);
    else
        SetStatic(QStringLiteral("ex_note"),
                  Text(start < from ? "export_key_moved" : "export_key_exact").arg(SecondsText(start)));
    if (m_rangeShown)
        m_rangeShown(from, to);
}

void CExportDlg::OnBrowse()
{
    const QString chosen = m_pickFolder(this, Text("export_folder_title"), m_outFolder);
    if (chosen.isEmpty())
        return;
    m_outFolder = chosen;
    if (auto *folder = GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("ex_folder")))
        folder->SetWindowText(m_outFolder);
}

// Switches the controls between editing and exporting. The cancel and close buttons are not
// touched, since they have to work while an export runs.
void CExportDlg::SetIdle(bool idle)
{
    for (const char *name : {"ex_start", "ex_browse"})
        if (QWidget *button = GetControl(kKindImgButton, QLatin1String(name)))
            button->setEnabled(idle);
    for (const char *name : {"ex_from", "ex_to", "ex_tsa", "ex_by", "ex_notes"})
        if (QWidget *box = GetControl(kKindEditBox, QLatin1String(name)))
            box->setEnabled(idle);
    for (const char *name : {"ex_video", "ex_package"})
        if (QWidget *box = GetControl(kKindCheckBox, QLatin1String(name)))
            box->setEnabled(idle);
    m_progress->setVisible(!idle);
}

void CExportDlg::OnStart()
{
    // One export at a time: a second start would reset the result fields that the running job is
    // going to fill.
    if (m_job.IsRunning())
        return;
    ExportRequest request;
    // The range is tested first, so a bad one returns before TakeOutFolder can create a folder.
    // The note already explains a bad range, and TakeOutFolder shows its own message when the
    // folder cannot be made.
    if (!Range(request.fromMs, request.toMs) || !TakeOutFolder())
        return;
    request.recording = m_recording.front;
    request.rearFile = m_recording.rear;
    request.outDir = m_outFolder;
    const auto checked = [this](const char *name) {
        const auto *box = GetControlAs<QCheckBox>(kKindCheckBox, QLatin1String(name));
        return box && box->isChecked();
    };
    request.video = checked("ex_video");
    request.package = checked("ex_package");
    request.addressUrl = m_recording.addressUrl;
    request.reportTemplate = m_recording.reportTemplate;
    request.mph = m_recording.mph;
    const auto typed = [this](const char *name) {
        const auto *box = GetControlAs<controls::CEditEx>(kKindEditBox, QLatin1String(name));
        return box ? box->GetWindowText().trimmed() : QString();
    };
    // The time stamp address is passed on only with the package; for clips or video alone the
    // request carries an empty one, whatever the box holds.
    request.tsaUrl = request.package ? typed("ex_tsa") : QString();
    request.exportedBy = typed("ex_by");
    request.notes = typed("ex_notes");

    // Clears what an earlier run left behind, so that Finish cannot report an old error or old
    // files. This has to happen before the job starts.
    m_ok = false;
    m_cancelled = false;
    m_error.clear();
    m_outcome = {};
    m_progress->SetPos(0);
    SetIdle(false);
    m_job.Start(
        [this, request, following = m_recording.following](platform::CBackgroundJob::Control &control) {
            CJoinedExport job;
            m_ok = job.Run(
                request, following,
                [&control](int permille, const QString &) {
                    control.Progress(permille);
                    // Returning false is how a cancel reaches the export, so it takes effect only
                    // when the export next reports progress.
                    return !control.Cancelled();
                },
                m_outcome, m_error);
            m_cancelled = job.Cancelled();
        });
}

bool CExportDlg::TakeOutFolder()
{
    // The folder as typed (or picked); one that is not there yet is made,
    // as the default one is on first use.
    if (const auto *box = GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("ex_folder"))) {
        const QString typed = box->GetWindowText().trimmed();
        // Changes m_outFolder itself, so the typed folder is also where the next browse starts and
        // what Finish opens. An empty box leaves the earlier folder in place.
        if (!typed.isEmpty())
            m_outFolder = QDir::cleanPath(QDir::fromNativeSeparators(typed));
    }
    if (m_outFolder.isEmpty())
        return false;
    const QFileInfo folder(m_outFolder);
    // An existing folder is taken as it is, and a missing one is made together with its missing
    // parents. A path that exists as something else, such as a file, falls through to the error
    // message.
    if (folder.isDir() || (!folder.exists() && QDir().mkpath(m_outFolder)))
        return true;
    const QString text = QStringLiteral("The export cannot go into %1: it is not a folder that can be made.")
                             .arg(QDir::toNativeSeparators(m_outFolder));
    if (m_notice)
        m_notice(text, Text("app_title"), skin::kMbOk | skin::kMbIconError);
    else
        skin::ShowMessageBox(this, text, Text("app_title"), skin::kMbOk | skin::kMbIconError);
    return false;
}

void CExportDlg::OnCancel()
{
    if (m_job.IsRunning())
        m_job.Cancel(); // the export stops at its next report and removes what it made
    else
        done(2);
}

// Runs when the job signals its end, for success, cancel and failure alike. Only success closes
// the dialog; after the other two the controls are enabled again, so the user can change something
// and start anew.
void CExportDlg::Finish()
{
    const bool ok = m_ok;
    SetIdle(true);
    const QString caption = Text("app_title");
    const auto notify = [&](const QString &text, unsigned flags) {
        if (m_notice)
            m_notice(text, caption, flags);
        else
            skin::ShowMessageBox(this, text, caption, flags);
    };
    if (ok) {
        // What the export went on without (the street address, the time stamp) is said too.
        QStringList lines{Text("export_done")};
        // Written files come first and warnings after them, one to a line. A single warning is
        // enough to change the icon, though the export still counts as done.
        lines << m_outcome.written << m_outcome.warnings;
        const unsigned icon = m_outcome.warnings.isEmpty() ? skin::kMbIconInformation : skin::kMbIconWarning;
        // When m_notice is set it takes the place of the message box, and no folder is opened from
        // here. Otherwise the folder opens only if the user picks that button.
        if (m_notice)
            m_notice(lines.join(QLatin1Char('\n')), caption, skin::kMbOkOpenFolder | icon);
        else if (skin::ShowMessageBox(this, lines.join(QLatin1Char('\n')), caption,
                                      skin::kMbOkOpenFolder | icon) == skin::kIdOpenFolder)
            QDesktopServices::openUrl(QUrl::fromLocalFile(m_outFolder));
        done(1);
    } else if (m_cancelled) {
        notify(Text("export_cancelled"), skin::kMbOk | skin::kMbIconInformation);
    } else {
        notify(Text("export_failed") + QLatin1Char('\n') + m_error, skin::kMbOk | skin::kMbIconError);
    }
}

void CExportDlg::closeEvent(QCloseEvent *event)
{
    if (m_job.IsRunning()) {
        m_job.Cancel();
        // The close is refused because the job still has to stop and clean up. Finish then reports
        // the cancel, and the user can close the dialog afterwards.
        event->ignore();
        return;
    }
    skin::CSkinDialog::closeEvent(event);
}

void CExportDlg::reject()
{
    // Escape cancels a running export first; the dialog stays until it has cleaned up.
    OnCancel();
}

} // namespace exporting
