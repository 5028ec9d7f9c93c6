/*
 * Lets the user pick a card and an archive folder and copies one to the other on a background job.
 * OnStart clears the result fields, locks the buttons and starts the job, whose function fills
 * those fields. The job's Finished signal then leads to Finish, which reads them, unlocks the
 * buttons and reports. Cancelling, Escape and closing the window during a copy merely ask the job
 * to stop, so the dialog stays open until Finish has run.
 */
#include "evidence/dialogs/CCopyCardDlg.h"

#include "controls/CEditEx.h"
#include "controls/CTextProgressCtrl.h"
#include "skin/dialogs/StandardMessageBox.h"
#include "skin/model/CSkinArea.h"
#include "skin/model/CSkinItem.h"
#include "skin/model/CSkinText.h"
#include "skin/model/ControlKind.h"
#include "skin/routing/Delegate.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>

namespace evidence
{

namespace
{

using skin::kKindEditBox;
using skin::kKindImgButton;

// Runs a function on a click.
class Handler : public skin::Delegate
{
public:
    // The function runs later, on the click, so whatever it captures must outlive the binding;
    // here that is the dialog itself.
    explicit Handler(std::function<void()> run) : m_run(std::move(run)) {}
    void OnItem(int, int) override {}
    void OnChange(std::intptr_t) override {}
    void OnClick() override { m_run(); }

private:
    std::function<void()> m_run;
};

QString DefaultPickFolder(QWidget *owner, const QString &title, const QString &start)
{
    return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
}

// The progress bar counts in steps of a thousandth of all bytes.
constexpr int kProgressSteps = 1000;

} // namespace

// The connections name the dialog as receiver, so their functions run on its thread and may touch
// widgets. The progress bar doesn't exist until OnInitDialog, hence the null test.
CCopyCardDlg::CCopyCardDlg(const QString &layoutName, QWidget *parent)
    : skin::CSkinDialog(parent), m_layoutName(layoutName), m_pickFolder(DefaultPickFolder)
{
    connect(&m_job, &platform::CBackgroundJob::Progressed, this, [this](int value) {
        if (m_progress)
            m_progress->SetPos(value);
    });
    connect(&m_job, &platform::CBackgroundJob::Finished, this, [this] { Finish(); });
}

CCopyCardDlg::~CCopyCardDlg() = default; // the job asks the copy to stop and waits for it

// A text the layout lacks gives an empty string, so a message loses its words but the dialog goes
// on.
QString CCopyCardDlg::Text(const char *name) const
{
    const skin::CSkinText *text = Skin().GetText(QLatin1String(name));
    return text ? text->text : QString();
}

bool CCopyCardDlg::OnInitDialog()
{
    skin::CSkinDialog::OnInitDialog();
    // The layout must be loaded before controls are looked up or bound. On failure m_progress
    // stays null.
    if (!LoadSkin(m_layoutName)) {
        ShowLoadFailure();
        return false;
    }
    // The dialog is the bar's parent and deletes it. If the layout has no cc_progress area, the
    // bar keeps its default geometry.
    m_progress = new controls::CTextProgressCtrl(this);
    if (auto *area = static_cast<skin::CSkinArea *>(GetItem(skin::kItemArea, QStringLiteral("cc_progress"))))
        m_progress->setGeometry(area->rect);
    m_progress->SetRange(0, kProgressSteps);
    m_progress->SetPos(0);
    m_progress->SetShowText(false);
    m_progress->hide();
    const auto bind = [this](const char *name, std::function<void()> run) {
        BindEvent(QLatin1String(name), kKindImgButton, skin::kEventClick,
                  std::make_unique<Handler>(std::move(run)));
    };
    bind("cc_card_browse", [this] { OnBrowseCard(); });
    bind("cc_archive_browse", [this] { OnBrowseArchive(); });
    bind("cc_start", [this] { OnStart(); });
    bind("cancel", [this] { OnCancel(); });
    bind("close", [this] { OnCancel(); });
    ShowFolders();
    return true;
}

void CCopyCardDlg::ShowFolders()
{
    if (auto *card = GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("cc_card")))
        card->SetWindowText(m_card);
    if (auto *archive = GetControlAs<controls::CEditEx>(kKindEditBox, QStringLiteral("cc_archive")))
        archive->SetWindowText(m_archive);
    // Start is enabled only with both folders set, the same condition OnStart tests again.
    if (QWidget *start = GetControl(kKindImgButton, QStringLiteral("cc_start")))
        start->setEnabled(!m_card.isEmpty() && !m_archive.isEmpty());
}

void CCopyCardDlg::OnBrowseCard()
{
    const QString chosen = m_pickFolder(this, Text("copy_card_title"), m_card);
    // An empty answer means the picker was dismissed, and the earlier choice stays.
    if (!chosen.isEmpty())
        m_card = chosen;
    ShowFolders();
}

void CCopyCardDlg::OnBrowseArchive()
{
    const QString chosen = m_pickFolder(this, Text("copy_archive_title"), m_archive);
    if (!chosen.isEmpty())
        m_archive = chosen;
    ShowFolders();
}

void CCopyCardDlg::SetIdle(bool idle)
{
    for (const char *name : {"cc_start", "cc_card_browse", "cc_archive_browse"})
        if (QWidget *button = GetControl(kKindImgButton, QLatin1String(name)))
            button->setEnabled(idle);
    m_progress->setVisible(!idle);
    // Must follow the loop, which has just enabled cc_start regardless of the folders; ShowFolders
    // disables it again when one is empty.
    if (idle)
        ShowFolders();
}

void CCopyCardDlg::OnStart()
{
    // OnStart is public and can be called without the button, so a second copy or a missing folder
    // is caught here too.
    if (m_job.IsRunning() || m_card.isEmpty() || m_archive.isEmpty())
        return;
    // Results of an earlier run are cleared before the job starts, because from then on the job
    // writes these fields.
    m_ok = false;
    m_cancelled = false;
    m_error.clear();
    m_outcome = {};
    m_progress->SetPos(0);
    SetIdle(false);
    // The folders are captured by value, so SetCard or SetArchive during a copy doesn't change
    // where it reads or writes.
    m_job.Start([this, card = m_card, archive = m_archive](platform::CBackgroundJob::Control &control) {
        // The archive folder the user chose is made when it is not there yet.
        QDir().mkpath(archive);
        CCardImport import;
        m_ok = import.Run(
            card, archive,
            [&control](std::int64_t done, std::int64_t total, const QString &) {
                // Multiplying first keeps the fraction: 250 of 2000 bytes gives 250 * 1000 / 2000
                // = 125 steps, where dividing first would give 0. With nothing to copy the bar
                // goes straight to full.
                control.Progress(total > 0 ? int(done * kProgressSteps / total) : kProgressSteps);
                // False tells the import to stop; this is how Cancel on the dialog's side reaches
                // the copy.
                return !control.Cancelled();
            },
            m_outcome, m_error);
        m_cancelled = import.Cancelled();
    });
}

void CCopyCardDlg::OnCancel()
{
    if (m_job.IsRunning())
        m_job.Cancel(); // the copy stops after the file under way, which is dropped
    else
        done(2);
}

// Cancelled is tested before the error text, so a stopped copy is reported as cancelled even if it
// left an error. Both cases return without done(), and the dialog stays open for another try.
void CCopyCardDlg::Finish()
{
    SetIdle(true);
    const QString caption = Text("app_title");
    const auto notify = [&](const QString &text, unsigned flags) {
        if (m_notice)
            m_notice(text, caption, flags);
        else
            skin::ShowMessageBox(this, text, caption, flags);
    };
    if (m_cancelled) {
        notify(Text("copy_cancelled"), skin::kMbOk | skin::kMbIconInformation);
        return;
    }
    if (!m_error.isEmpty()) {
        notify(Text("copy_failed") + QLatin1Char('\n') + m_error, skin::kMbOk | skin::kMbIconError);
        return;
    }
    QStringList lines{Text("copy_done"), m_outcome.folder,
                      Text("copy_counts").arg(m_outcome.copied.size()).arg(m_outcome.alreadyThere)};
    // Files that failed don't make the whole copy a failure: they are listed under the counts, and
    // the dialog still ends with 1.
    if (!m_outcome.failed.isEmpty())
        lines << Text("copy_left_out") << m_outcome.failed;
    notify(lines.join(QLatin1Char('\n')),
           m_ok ? skin::kMbOk | skin::kMbIconInformation : skin::kMbOk | skin::kMbIconWarning);
    done(1);
}

void CCopyCardDlg::closeEvent(QCloseEvent *event)
{
    // Closing during a copy is refused and turned into a cancel; once the copy has ended, the
    // window has to be closed again.
    if (m_job.IsRunning()) {
        m_job.Cancel();
        event->ignore();
        return;
    }
    skin::CSkinDialog::closeEvent(event);
}

void CCopyCardDlg::reject()
{
    // Escape stops a running copy first; the dialog stays until it has ended.
    OnCancel();
}

} // namespace evidence
