#pragma once

#include "lock/dialogs/CPasswordDialog.h"

namespace lock
{

// The password dialog of the start-up: the password ("pw") is checked
// against the stored signature, which the dialog holds by reference. "ok"
// with a password typed ends with OK, matched or not: Accepted() tells, and
// the caller offers Retry and Cancel after a wrong one. A match against an
// old-form signature (or weaker hashing) replaces the signature with its
// upgraded form at once. "change" hides this dialog, runs CChangeDlg on the
// same signature and shows this one again.
//
//   lock::CAuthDlg dialog(authLayoutName, m_signature, this);
//   dialog.SetChangeLayoutName(changeLayoutName);
//   if (dialog.DoModal() != skin::kIdOk) ... cancelled: the program ends
//   else if (!dialog.Accepted()) ... "check_sign_error", Retry / Cancel
//
// The typed password never leaves the dialog.
class CAuthDlg : public CPasswordDialog
{
    Q_OBJECT

public:
    // `signature` is the caller's, not owned; it must outlive the dialog.
    CAuthDlg(const QString &layoutName, QString &signature, QWidget *parent = nullptr);

    void SetChangeLayoutName(const QString &name) { m_changeLayoutName = name; }
    QString ChangeLayoutName() const { return m_changeLayoutName; }

    // After OK: whether the typed password matched the signature.
    bool Accepted() const { return m_accepted; }
    // Whether the match replaced the signature with an upgraded form.
    bool Upgraded() const { return m_upgraded; }

    // Runs the dialog modally; a "change" in between hides it for the
    // change dialog and runs it again after that.
    int exec() override;

protected:
    bool OnInitDialog() override;
    void OnConfirm() override;

private:
    void OnChange();
    void RunChangeDialog();

    QString &m_signature;
    QString m_changeLayoutName;
    bool m_accepted = false;
    bool m_upgraded = false;
    bool m_changeRequested = false;
};

} // namespace lock
