/*
 * Checks a typed password on a worker thread and takes the result back to the dialog's thread,
 * where the signature is written and the dialog ends. The "change" button takes another path: it
 * sets a flag and hides the dialog, and the loop in exec sees the flag, runs the change dialog and
 * starts over. Both dialogs work on the one signature reference, so the next check uses whatever
 * the change left there.
 */
#include "lock/dialogs/CAuthDlg.h"

#include "lock/PasswordDigest.h"

#include "lock/dialogs/CChangeDlg.h"
#include <memory>

namespace lock
{

using namespace skin;

CAuthDlg::CAuthDlg(const QString &layoutName, QString &signature, QWidget *parent)
    : CPasswordDialog(layoutName, {QStringLiteral("pw")}, QStringLiteral("ok"), parent),
      m_signature(signature)
{
    setObjectName(QStringLiteral("CAuthDlg"));
}

bool CAuthDlg::OnInitDialog()
{
    if (!CPasswordDialog::OnInitDialog())
        return false;
    BindEvent(QStringLiteral("change"), kKindImgButton, kEventClick, MakeDelegate(this, &CAuthDlg::OnChange));
    return true;
}

void CAuthDlg::OnConfirm()
{
    const QString password = BoxText(QStringLiteral("pw"));
    if (password.isEmpty()) {
        ShowCheckMessage();
        return;
    }
    // Shared by both callbacks: the worker fills it, and the second one reads it only once the
    // work has ended.
    auto check = std::make_shared<PasswordCheck>();
    RunBeside(
        [check, stored = m_signature, typed = CopyForWork(password)]() mutable {
            *check = CheckPassword(stored, typed);
            WipeText(typed);
        },
        [this, check] {
            m_accepted = check->accepted;
            m_upgraded = check->accepted && !check->upgradedSignature.isEmpty();
            if (m_upgraded)
                m_signature = check->upgradedSignature;
            done(kIdOk);
        });
}

int CAuthDlg::exec()
{
    for (;;) {
        const int result = CPasswordDialog::exec();
        // With a change pending, the result comes from hiding, not from an answer, and is dropped.
        if (!m_changeRequested)
            return result;
        m_changeRequested = false;
        RunChangeDialog();
    }
}

void CAuthDlg::OnChange()
{
    // Hiding a modal dialog ends its event loop: exec runs the change dialog
    // and then this one again.
    m_changeRequested = true;
    hide();
}

void CAuthDlg::RunChangeDialog()
{
    // The password typed so far may not be the one in force afterwards.
    WipeBoxes();
    CChangeDlg change(m_changeLayoutName, m_signature);
    change.DoModal();
}

} // namespace lock
