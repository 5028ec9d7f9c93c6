/*
 * Replaces the caller's signature only after the old password, both new entries and the hashing
 * have passed in that order; each earlier exit leaves the dialog open.
 */
#include "lock/dialogs/CChangeDlg.h"

#include "lock/PasswordDigest.h"

namespace lock
{

using namespace skin;

CChangeDlg::CChangeDlg(const QString &layoutName, QString &signature, QWidget *parent)
    : CPasswordDialog(layoutName, {QStringLiteral("pw"), QStringLiteral("n_pw"), QStringLiteral("c_pw")},
                      QStringLiteral("change"), parent),
      m_signature(signature)
{
    setObjectName(QStringLiteral("CChangeDlg"));
}

void CChangeDlg::OnConfirm()
{
    // An empty signature means no password is in force, so the check is skipped and "pw" is not
    // read. Any upgraded signature from a match is ignored, since a fresh one is made below.
    if (!m_signature.isEmpty() && !CheckPassword(m_signature, BoxText(QStringLiteral("pw"))).accepted) {
        ShowCheckMessage();
        return;
    }
    const QString password = BoxText(QStringLiteral("n_pw"));
    const QString confirmation = BoxText(QStringLiteral("c_pw"));
    if (password.isEmpty() || confirmation.isEmpty() || confirmation != password) {
        ShowCheckMessage();
        return;
    }
    const QString signature = MakePasswordSignature(password);
    // Hashing failed: the old password stays in force.
    if (signature.isEmpty()) {
        ShowCheckMessage();
        return;
    }
    m_signature = signature;
    done(kIdOk);
}

} // namespace lock
