/*
 * Takes a new password typed twice, has it hashed on a worker thread, then keeps the signature and
 * ends with OK.
 */
#include "lock/dialogs/CSetDlg.h"

#include "lock/PasswordDigest.h"

#include <memory>

namespace lock
{

using namespace skin;

CSetDlg::CSetDlg(const QString &layoutName, QWidget *parent)
    : CPasswordDialog(layoutName, {QStringLiteral("n_pw"), QStringLiteral("c_pw")}, QStringLiteral("ok"),
                      parent)
{
    setObjectName(QStringLiteral("CSetDlg"));
}

void CSetDlg::OnConfirm()
{
    const QString password = BoxText(QStringLiteral("n_pw"));
    const QString confirmation = BoxText(QStringLiteral("c_pw"));
    // The tests for empty text are needed because two empty boxes would compare equal.
    if (password.isEmpty() || confirmation.isEmpty() || confirmation != password) {
        ShowCheckMessage(QStringLiteral("set_check_string"));
        return;
    }
    auto signature = std::make_shared<QString>();
    RunBeside(
        [signature, typed = CopyForWork(password)]() mutable {
            *signature = MakePasswordSignature(typed);
            WipeText(typed);
        },
        [this, signature] {
            // Taken over even when empty: the dialog still ends with OK after a failed hash.
            m_signature = *signature;
            done(kIdOk);
        });
}

} // namespace lock
