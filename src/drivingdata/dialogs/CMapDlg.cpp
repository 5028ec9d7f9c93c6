#include "drivingdata/dialogs/CMapDlg.h"

#include "drivingdata/map/CMapCtrl.h"

namespace drivingdata
{

using namespace skin;

CMapDlg::CMapDlg(const QString &skinName, QWidget *parent) : CSkinDialog(parent), m_skinName(skinName)
{
    setObjectName(QStringLiteral("CMapDlg"));
    // A tool window of its main window: kept above it while shown, so a
    // click in the main window does not bury the map, and minimised with it.
    if (parent)
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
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

void CMapDlg::showEvent(QShowEvent *event)
{
    CSkinDialog::showEvent(event);
    // The route drawn again fits it to the window as it opens (a page shown
    // again at its old size would keep the view it had).
    if (CMapCtrl *map = MapCtrl(); map && !map->Samples().isEmpty())
        map->DrawTrack();
}

void CMapDlg::reject()
{
    // Escape and the window system's close are the "close" button.
    OnClose();
}

} // namespace drivingdata
