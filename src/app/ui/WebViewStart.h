#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QPointer>

namespace playback
{
class CQorViewer;
}

namespace app
{

// Holds the map's web views back from the program's start until its first
// picture is on the screen, then lets them be made. Making the first web
// view starts the web engine, the largest part of a start, and the driver
// waits for the picture, not for the map. When no picture comes (nothing to
// play, or a recording that does not open), the views come a while after the
// window is up.
class WebViewStart : public QObject
{
public:
    // Holds the views from now on.
    explicit WebViewStart(QObject *parent = nullptr);
    // A program that goes before the release makes no views on its way out.
    ~WebViewStart() override;
    WebViewStart(const WebViewStart &) = delete;
    WebViewStart &operator=(const WebViewStart &) = delete;

    // The views come once `view` has painted a picture.
    void Watch(playback::CQorViewer *view);
    // ... and at the latest `ms` from now.
    void ReleaseWithin(int ms);
    void Release();
    bool Holding() const { return m_holding; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QPointer<playback::CQorViewer> m_view;
    QBasicTimer m_latest;
    bool m_holding = true;
};

} // namespace app
