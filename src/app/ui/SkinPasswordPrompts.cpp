/*
 * Each password prompt builds its dialog on the stack, hooks the optional check callback to it and
 * blocks in DoModal; the result is read from the dialog before it goes out of scope.
 */
#include "app/ui/SkinPasswordPrompts.h"

#include "lock/dialogs/CAuthDlg.h"
#include "lock/dialogs/CSetDlg.h"
#include "skin/dialogs/CSkinDialog.h"
#include "skin/dialogs/StandardMessageBox.h"

namespace app
{

SkinPasswordPrompts::SkinPasswordPrompts(skin::CSkinDialog &owner, QString authLayout, QString changeLayout,
                                         QString setLayout)
    : m_owner(owner), m_authLayout(std::move(authLayout)), m_changeLayout(std::move(changeLayout)),
      m_setLayout(std::move(setLayout))
{
}

PasswordAnswer SkinPasswordPrompts::EnterPassword(QString &signature)
{
    lock::CAuthDlg dialog(m_authLayout, signature, &m_owner);
    dialog.SetChangeLayoutName(m_changeLayout);
    Watch(dialog);
    if (dialog.DoModal() != skin::kIdOk)
        return PasswordAnswer::Cancelled;
    // OK alone is no success: the dialog says separately whether the password was accepted, which
    // sets a refused one apart from a cancelled prompt.
    return dialog.Accepted() ? PasswordAnswer::Accepted : PasswordAnswer::Refused;
}

std::optional<QString> SkinPasswordPrompts::SetFirstPassword()
{
    lock::CSetDlg dialog(m_setLayout, &m_owner);
    Watch(dialog);
    if (dialog.DoModal() != skin::kIdOk)
        return std::nullopt;
    return dialog.Signature();
}

void SkinPasswordPrompts::Watch(lock::CPasswordDialog &dialog)
{
    // The dialog is also the connection's context, so the callback runs in the dialog's thread and
    // the connection ends with the dialog.
    if (m_onCheck)
        QObject::connect(&dialog, &lock::CPasswordDialog::CheckStarted, &dialog, m_onCheck);
}

bool SkinPasswordPrompts::RetryAfterWrongPassword()
{
    // Retry, or any answer but Cancel (a skin without the text answers -1),
    // asks again.
    return m_owner.SkinMessageBox(QStringLiteral("check_sign_error"), QStringLiteral("app_title"),
                                  skin::kMbRetryCancel | skin::kMbIconError) != skin::kIdCancel;
}

} // namespace app
