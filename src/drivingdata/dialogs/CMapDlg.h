#pragma once

#include "skin/dialogs/CSkinDialog.h"

#include <QString>

namespace drivingdata
{

class CMapCtrl;

// The separate, larger map window: a skinned top-level window (a tool window
// of its parent, the main window, when it has one) whose skin
// holds a route map "trace_map" of its own and a "close" button. The main
// window creates it once, hidden, connects Closed() and shows it on demand;
// while it is shown the main window feeds its map every playback position.
//
//   m_mapDlg = new drivingdata::CMapDlg(mapSkinName);
//   connect(m_mapDlg, &drivingdata::CMapDlg::Closed, this, &CVANTO900Dlg::OnMapWindowClosed);
//   m_mapDlg->Create(); // loads the skin, stays hidden; false when it failed
//
// "close", Escape and closing the window from the window system all hide
// the window and emit Closed(), so the main window can go to its map view.
// The main window owns the object and deletes it when it closes.
class CMapDlg : public skin::CSkinDialog
{
    Q_OBJECT

public:
    explicit CMapDlg(const QString &skinName, QWidget *parent = nullptr);
    ~CMapDlg() override;

    QString SkinName() const { return m_skinName; }

    // Runs the initialisation (skin load, bindings) without showing the
    // window. False when the skin did not load.
    bool Create() { return EnsureInitialised(); }

    // The window's own route map; nullptr when the skin has none.
    CMapCtrl *MapCtrl() const;

    void reject() override;

signals:
    // The user closed the window; it is hidden already.
    void Closed();

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent *event) override;

private:
    void OnClose();

    QString m_skinName;
    bool m_loaded = false;
};

} // namespace drivingdata
