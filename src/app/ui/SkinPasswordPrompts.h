#pragma once

#include "app/PasswordGate.h"

#include <QString>

#include <functional>

namespace skin
{
class CSkinDialog;
}

namespace lock
{
class CPasswordDialog;
}

namespace app
{

// The password check's prompts as the skin shows them: the password entry
// dialog (with its change-password dialog), the first-password dialog, and
// the skin message "check_sign_error" with Retry and Cancel, all over the
// main window.
class SkinPasswordPrompts : public PasswordPrompts
{
public:
    SkinPasswordPrompts(skin::CSkinDialog &owner, QString authLayout, QString changeLayout,
                        QString setLayout);

    PasswordAnswer EnterPassword(QString &signature) override;
    std::optional<QString> SetFirstPassword() override;
    bool RetryAfterWrongPassword() override;

    // Called each time a dialog starts hashing or checking a typed password
    // on its worker thread (what runs from the event loop then runs beside
    // it).
    void SetOnCheck(std::function<void()> onCheck) { m_onCheck = std::move(onCheck); }

private:
    void Watch(lock::CPasswordDialog &dialog);

    skin::CSkinDialog &m_owner;
    QString m_authLayout;
    QString m_changeLayout;
    QString m_setLayout;
    std::function<void()> m_onCheck;
};

} // namespace app
