/*
 * Pairs the hold taken in the constructor with a single release, whichever comes first: a painted
 * picture, the timer, a direct Release() or the destructor. m_holding guards this, so later
 * triggers do nothing.
 */
#include "app/ui/WebViewStart.h"

#include "drivingdata/map/CMapCtrl.h"
#include "playback/player/CQorViewer.h"

#include <QEvent>
#include <QTimer>
#include <QTimerEvent>

namespace app
{

WebViewStart::WebViewStart(QObject *parent) : QObject(parent)
{
    drivingdata::CMapCtrl::HoldWebViews();
}

WebViewStart::~WebViewStart()
{
    if (m_holding)
        drivingdata::CMapCtrl::ReleaseWebViews(false);
}

void WebViewStart::Watch(playback::CQorViewer *view)
{
    if (!m_holding || !view)
        return;
    m_view = view;
    view->installEventFilter(this);
}

void WebViewStart::ReleaseWithin(int ms)
{
    if (m_holding)
        m_latest.start(ms, this);
}

void WebViewStart::Release()
{
    if (!m_holding)
        return;
    m_holding = false;
    // A QBasicTimer repeats until it is stopped.
    m_latest.stop();
    if (m_view)
        m_view->removeEventFilter(this);
    drivingdata::CMapCtrl::ReleaseWebViews();
}

bool WebViewStart::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the paint before the view draws it: whether a picture
    // was drawn is known once the paint is done.
    if (watched == m_view && event->type() == QEvent::Paint)
        QTimer::singleShot(0, this, [this] {
            // Looked at again because the view may be gone by now. Several paints can queue this
            // check; after the first release the others find nothing held.
            if (m_view && m_view->FramesPainted() > 0)
                Release();
        });
    return QObject::eventFilter(watched, event);
}

void WebViewStart::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_latest.timerId())
        Release();
    else
        QObject::timerEvent(event);
}

} // namespace app
