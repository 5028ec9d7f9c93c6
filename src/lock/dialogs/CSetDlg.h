#pragma once

#include "lock/dialogs/CPasswordDialog.h"

namespace lock
{

// The first-password dialog: the new password typed twice ("n_pw", "c_pw").
// "ok" with both filled in and equal ends with OK; anything else shows the
// skin's check message and the dialog stays.
//
//   lock::CSetDlg dialog(setLayoutName, this);
//   if (dialog.DoModal() == skin::kIdOk)
//       signature = dialog.Signature(); // empty: hashing failed, ask again
class CSetDlg : public CPasswordDialog
{
    Q_OBJECT

public:
    explicit CSetDlg(const QString &layoutName, QWidget *parent = nullptr);

    // The stored form of the new password (MakePasswordSignature) after OK;
    // empty before, after Cancel, or when hashing failed.
    QString Signature() const { return m_signature; }

protected:
    void OnConfirm() override;

private:
    QString m_signature;
};

} // namespace lock
