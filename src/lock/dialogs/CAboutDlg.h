#pragma once

#include "skin/dialogs/CSkinDialog.h"

#include <QString>

namespace lock
{

// The about box: the static "version" shows the skin text "version_text"
// and the version the caller sets; "close" ends it.
//
//   lock::CAboutDlg dialog(aboutLayoutName, this);
//   dialog.SetVersion(m_version);
//   dialog.DoModal();
class CAboutDlg : public skin::CSkinDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(const QString &layoutName, QWidget *parent = nullptr);

    void SetVersion(const QString &version) { m_version = version; }
    QString Version() const { return m_version; }

    // "version_text" and the version with a space between; empty when the
    // skin has no "version_text".
    QString VersionLine() const;

protected:
    bool OnInitDialog() override;

private:
    void OnClose();

    QString m_layoutName;
    QString m_version;
};

} // namespace lock
