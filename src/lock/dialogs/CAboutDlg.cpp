/*
 * Fills the skin's "version" label once, while the dialog initialises, so SetVersion has to be
 * called before that: a later call changes VersionLine() but not the label already shown.
 */
#include "lock/dialogs/CAboutDlg.h"

#include "skin/dialogs/CSkinStatic.h"

namespace lock
{

using namespace skin;

CAboutDlg::CAboutDlg(const QString &layoutName, QWidget *parent)
    : CSkinDialog(parent), m_layoutName(layoutName)
{
    setObjectName(QStringLiteral("CAboutDlg"));
}

bool CAboutDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    if (!LoadSkin(m_layoutName)) {
        ShowLoadFailure();
        return false;
    }
    if (auto *version = GetControlAs<QLabel>(kKindStatic, QStringLiteral("version"))) {
        // Plain text keeps Qt from taking a version with markup in it for rich text: "<b>2</b>"
        // shows exactly those characters.
        version->setTextFormat(Qt::PlainText);
        version->setText(VersionLine());
    }
    BindEvent(QStringLiteral("close"), kKindImgButton, kEventClick, MakeDelegate(this, &CAboutDlg::OnClose));
    return true;
}

QString CAboutDlg::VersionLine() const
{
    const CSkinText *text = Skin().GetText(QStringLiteral("version_text"));
    return text ? text->text + QLatin1Char(' ') + m_version : QString();
}

void CAboutDlg::OnClose()
{
    done(kIdOk);
}

} // namespace lock
