#pragma once

#include "lock/dialogs/CPasswordDialog.h"

namespace lock
{

// The password change: the current password ("pw", asked only while a
// signature is stored), the new one and its confirmation ("n_pw", "c_pw").
// "change" with the current password right and the new one typed the same
// way twice replaces the signature, through the reference, and ends with OK;
// anything else shows the skin's check message and keeps the signature.
class CChangeDlg : public CPasswordDialog
{
    Q_OBJECT

public:
    // `signature` is the caller's, not owned; it must outlive the dialog.
    CChangeDlg(const QString &layoutName, QString &signature, QWidget *parent = nullptr);

protected:
    void OnConfirm() override;

private:
    QString &m_signature;
};

} // namespace lock
