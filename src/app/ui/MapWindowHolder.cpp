#include "app/ui/MapWindowHolder.h"

#include "drivingdata/dialogs/CMapDlg.h"
#include "drivingdata/map/CMapCtrl.h"
#include "drivingdata/map/SimpleBrowser.h"

#include <QTimer>

#include <memory>

namespace app
{

MapWindowHolder::MapWindowHolder(QString skinName, drivingdata::CMapCtrl *ownMap, QWidget *owner,
                                 QObject *parent)
    : QObject(parent), m_skinName(std::move(skinName)), m_ownMap(ownMap), m_owner(owner)
{
}

MapWindowHolder::~MapWindowHolder()
{
    Destroy();
}

void MapWindowHolder::Create()
{
    if (m_made)
        return;
    m_made = true;
    auto window = std::make_unique<drivingdata::CMapDlg>(m_skinName, m_owner);
    if (!window->Create())
        return;
    connect(window.get(), &drivingdata::CMapDlg::Closed, this, &MapWindowHolder::OnClosed);
    window->hide();
    m_window = window.release();
    m_shown = false;
    // The route of a recording opened before, drawn once the new window's
    // page is in (it starts loading now).
    drivingdata::CMapCtrl *big = Map();
    if (!m_ownMap || !big || m_ownMap->Samples().isEmpty())
        return;
    big->CopyPoints(*m_ownMap);
    if (big->IsPageLoaded() || !big->Browser()) {
        big->DrawTrack();
        ShowOwnPosition();
        return;
    }
    connect(
        big->Browser(), &drivingdata::SimpleBrowser::DocumentComplete, big,
        [this, big] {
            // After the map's own handling of the page's arrival.
            QTimer::singleShot(0, big, [this, big] {
                big->DrawTrack();
                ShowOwnPosition();
            });
        },
        Qt::SingleShotConnection);
}

void MapWindowHolder::ShowOwnPosition()
{
    // Playback moves the marker only as it moves: paused, a window made or
    // shown again would have none until then.
    drivingdata::CMapCtrl *big = Map();
    if (!m_ownMap || !big)
        return;
    const int index = m_ownMap->CurrentIndex();
    if (index >= 0 && index < m_ownMap->Samples().size())
        big->ShowPosition(std::int32_t(m_ownMap->Samples().at(index).time));
}

bool MapWindowHolder::Show()
{
    Create();
    if (!m_window)
        return false;
    m_window->show();
    m_window->raise();
    m_shown = true;
    ShowOwnPosition();
    return true;
}

void MapWindowHolder::Destroy()
{
    m_made = true;
    m_shown = false;
    // Deleting null is harmless, so this also serves a window never made or already gone.
    delete m_window.data();
}

drivingdata::CMapCtrl *MapWindowHolder::Map() const
{
    return m_window ? m_window->MapCtrl() : nullptr;
}

void MapWindowHolder::OnClosed()
{
    if (m_window)
        m_window->hide();
    m_shown = false;
    emit Closed();
}

} // namespace app
