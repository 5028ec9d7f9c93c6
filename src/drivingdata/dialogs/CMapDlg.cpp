#include "drivingdata/dialogs/CMapDlg.h"

#include "drivingdata/map/CMapCtrl.h"

namespace drivingdata
{

using namespace skin;

CMapDlg::CMapDlg(const QString &skinName, QWidget *parent) : CSkinDialog(parent), m_skinName(skinName)
{
    setObjectName(QStringLiteral("CMapDlg"));
}

CMapDlg::~CMapDlg() = default;

bool CMapDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    if (!LoadSkin(m_skinName)) {
        ShowLoadFailure();
        return false;
    }
    m_loaded = true;
    BindEvent(QStringLiteral("close"), kKindImgButton, kEventClick, MakeDelegate(this, &CMapDlg::OnClose));
    return true;
}

CMapCtrl *CMapDlg::MapCtrl() const
{
    return GetControlAs<CMapCtrl>(kKindMap, QStringLiteral("trace_map"));
}

void CMapDlg::OnClose()
{
    hide();
    if (m_loaded)
        emit Closed();
}

void CMapDlg::reject()
{
    // Escape and the window system's close are the "close" button.
    OnClose();
}

} // namespace drivingdata
