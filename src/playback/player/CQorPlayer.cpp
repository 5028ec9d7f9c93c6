#include "playback/player/CQorPlayer.h"

#include "drivingdata/CTextParser.h"
#include "drivingdata/map/CMapCtrl.h"
#include "drivingdata/views/CGSensorGraph.h"
#include "drivingdata/views/CSpeedCtrl.h"
#include "platform/MessageEvent.h"
#include "playback/CDataTrackCollector.h"
#include "playback/CMediaEngine.h"
#include "playback/CMediaGraph.h"
#include "playback/player/CQorViewer.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cstdlib>

namespace playback
{

namespace
{

// Front and rear playing further apart than this are started over together
// (a third of a frame at 30 frames a second).
constexpr int64_t kTogetherMs = 10;
// A pair put together is not put together again sooner than this.
constexpr qint64 kTogetherRetryMs = 1000;

// A step forward that leaves less than this before the end lands just before
// it instead, so the end is found by the timer and not by the step.
constexpr int64_t kStepEndMarginMs = 10;

} // namespace

CQorPlayer::CQorPlayer(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("CQorPlayer"));
    setFocusPolicy(Qt::TabFocus);
}

// The engines render into the views: they go first, with their graphs.
CQorPlayer::~CQorPlayer()
{
    m_timer.stop();
    for (auto &engine : m_engines)
        engine.reset();
    for (CQorViewer *&view : m_views) {
        delete view;
        view = nullptr;
    }
}

bool CQorPlayer::Create(const QRect &rect, QWidget *parent, int controlId)
{
    if (!parent)
        return false;
    setParent(parent);
    setWindowTitle(QStringLiteral("CQorPlayer"));
    setGeometry(rect);
    m_controlId = controlId;
    return true;
}

void CQorPlayer::SetSeparateFiles(bool separate)
{
    if (m_engineCount > 0)
        return;
    m_separate = separate;
    CreateEngines();
}

void CQorPlayer::CreateEngines()
{
    m_engineCount = m_separate ? 2 : 1;
    for (int i = 0; i < m_engineCount; ++i) {
        m_engines[size_t(i)] = std::make_unique<CMediaEngine>();
        if (m_volumeSet)
            m_engines[size_t(i)]->SetVolume(m_volume);
        m_engines[size_t(i)]->SetApplyPictureAtOpen(m_applyPictureAtOpen);
    }
}

CQorViewer *CQorPlayer::AddView(const QString &name, const QRect &rect, bool visible)
{
    for (int i = 0; i < m_viewCount; ++i) {
        if (m_viewNames[size_t(i)] == name) {
            m_viewRects[size_t(i)] = rect;
            ShowView(i, visible);
            return m_views[size_t(i)];
        }
    }
    if (m_viewCount >= kMaxViews)
        return nullptr;
    const int i = m_viewCount++;
    auto *view = new CQorViewer(this);
    view->setObjectName(name);
    m_views[size_t(i)] = view;
    m_viewRects[size_t(i)] = rect;
    m_viewNames[size_t(i)] = name;
    view->setGeometry(RectOf(i));
    view->setVisible(visible);
    return view;
}

int CQorPlayer::Initialize(drivingdata::CTextParser *parser, drivingdata::CGSensorGraph *graph,
                           drivingdata::CMapCtrl *map, drivingdata::CSpeedCtrl *gauge)
{
    // A skin that never said whether the files are separate gets one engine.
    if (m_engineCount == 0)
        CreateEngines();
    if (m_separate) {
        for (int i = 0; i < m_viewCount; ++i)
            m_engines[size_t(i)]->Attach(1, m_views[size_t(i)], nullptr);
    } else {
        m_engines[0]->Attach(m_viewCount, m_views[0], m_views[1]);
    }
    m_parser = parser;
    m_graph = graph;
    m_map = map;
    m_gauge = gauge;
    if (m_separate && m_viewCount == 0)
        return 0;
    return m_engines[0]->CheckComponents();
}

void CQorPlayer::SetVolume(int percent)
{
    m_volume = std::clamp(percent, 0, 100);
    m_volumeSet = true;
    for (int i = 0; i < m_engineCount; ++i)
        m_engines[size_t(i)]->SetVolume(m_volume);
}

void CQorPlayer::SetApplyPictureAtOpen(bool apply)
{
    m_applyPictureAtOpen = apply;
    for (int i = 0; i < m_engineCount; ++i)
        m_engines[size_t(i)]->SetApplyPictureAtOpen(apply);
}

int64_t CQorPlayer::OpenPair(const QString &front, const QString &rear, drivingdata::CGpsArray *fixes)
{
    for (int i = 0; i < m_engineCount; ++i)
        m_engines[size_t(i)]->SetSourceOption(0);
    m_streamCount = 0;
    m_openError.clear();
    if (m_engineCount == 0) {
        m_openError = QStringLiteral("the player has no media engine");
        return -1;
    }
    // Nothing of the previous recording stays behind: an engine that does
    // not open this time (no rear file, a null path) would play it again.
    for (int i = 0; i < m_engineCount; ++i)
        m_engines[size_t(i)]->Close();
    m_bothInFront = false;
    CMediaEngine &engine0 = *m_engines[0];
    const bool frontOpened = engine0.Open(front) == 1;
    m_streamCount = engine0.GetVideoStreamCount();
    for (int k = 1; k <= m_streamCount; ++k) {
        engine0.SetDecoderSwitchA(k, 0);
        engine0.SetDecoderSwitchB(k, 0);
    }
    if (!frontOpened) {
        m_openError = engine0.OpenError();
        return -1;
    }
    // A null rear path is none; an empty one is tried (and fails).
    if (!rear.isNull() && m_engineCount > 1 && m_engines[1]->Open(rear) == 1) {
        m_streamCount = 2;
        m_engines[1]->SetDecoderSwitchA(1, 0);
        m_engines[1]->SetDecoderSwitchB(1, 0);
    } else if (m_separate && m_streamCount == 2 && m_viewCount == 2) {
        // A file that holds both pictures and has no rear file beside it:
        // its second stream goes to the rear view, through the front engine.
        engine0.Attach(2, m_views[0], m_views[1]);
        const bool reopened = engine0.Open(front) == 1;
        engine0.Attach(1, m_views[0], nullptr); // the next open starts as before
        if (!reopened) {
            m_openError = engine0.OpenError();
            m_streamCount = 0;
            return -1;
        }
        m_bothInFront = true;
    }
    const int64_t duration = int64_t(engine0.GetDurationMs());
    if (duration == 0) {
        Stop();
        m_openError = QStringLiteral("the recording lasts 0 ms");
        return -1;
    }
    CollectDataTrack(duration, fixes);
    if (m_map) {
        m_map->SetDataCollected(true);
        if (m_map->IsDrawLine())
            m_map->DrawTrack();
    }
    return duration;
}

// Engine 0's data track is collected once, then each view takes its part at
// once. The rear file's track is a copy of the front's and is not read.
void CQorPlayer::CollectDataTrack(int64_t durationMs, drivingdata::CGpsArray *fixes)
{
    // Nothing of the previous recording stays on screen while the track is read.
    if (m_graph) {
        m_graph->ClearSamples();
        m_graph->repaint();
    }
    if (m_map)
        m_map->ResetTrack();
    if (m_gauge) {
        m_gauge->ClearReadings();
        m_gauge->Blank();
        m_gauge->repaint();
    }

    CMediaEngine &engine = *m_engines[0];
    const auto readLine = [&engine](QByteArray &line, int &timeMs) {
        line.resize(kLineBufferSize);
        int length = kLineBufferSize;
        int32_t mediaTime = 0;
        const int result = engine.ReadDataLine(line.data(), length, mediaTime);
        // The whole line by its length: G-sensor lines hold binary bytes,
        // zero among them.
        line.truncate(std::clamp(length, 0, kLineBufferSize));
        timeMs = mediaTime;
        return result;
    };
    CCollectedTrack track = m_parser ? CDataTrackCollector::Collect(*m_parser, readLine, durationMs, fixes)
                                     : CDataTrackCollector::Empty(durationMs);
    if (m_graph)
        m_graph->SetSamples(std::move(track.samples));
    if (m_map)
        m_map->SetRoute(track.route);
    if (m_gauge)
        m_gauge->SetReadings(std::move(track.speeds));
}

bool CQorPlayer::TwoClocks() const
{
    return m_engineCount > 1 && m_streamCount > 1 && m_engines[1]->GetState() >= 0 &&
           m_engines[1]->GetState() != CMediaGraph::kNotBuilt;
}

// Two pipelines each keep their own running time: changing the position of
// one while the other plays puts them apart by the time the change took. So
// a playing pair is paused, repositioned together, and started again one
// right after the other.
template <typename Operation> void CQorPlayer::Held(Operation operation)
{
    if (m_engineCount == 0)
        return;
    const bool running = m_engines[0]->GetState() == CMediaGraph::kRunning;
    if (!TwoClocks()) {
        operation(running);
        return;
    }
    if (running) {
        for (int i = 0; i < m_engineCount; ++i)
            m_engines[size_t(i)]->Pause();
    }
    operation(running);
    if (running) {
        for (int i = 0; i < m_engineCount; ++i)
            m_engines[size_t(i)]->Play();
    }
}

// An engine that takes up a new rate seeks before it starts, so it starts a
// moment after the other one; a loaded machine may start one late; audio and
// system clocks drift apart slowly. A playing pair found apart starts over
// together from the front's position. Checked after every start and on every
// timer tick.
void CQorPlayer::KeepTogether()
{
    if (!TwoClocks())
        return;
    const CMediaEngine &front = *m_engines[0];
    const CMediaEngine &rear = *m_engines[1];
    if (front.GetState() != CMediaGraph::kRunning || rear.GetState() != CMediaGraph::kRunning)
        return;
    // A file that has ended (a rear file a little shorter) cannot be moved
    // to the other's position; neither is a pair that was just put together
    // and still is not, which would be paused again on every tick.
    const int64_t frontMs = int64_t(front.GetPositionMs());
    const int64_t rearMs = int64_t(rear.GetPositionMs());
    if (frontMs >= int64_t(front.GetDurationMs()) || rearMs >= int64_t(rear.GetDurationMs()))
        return;
    if (std::abs(frontMs - rearMs) <= kTogetherMs)
        return;
    if (m_lastTogether.isValid() && m_lastTogether.elapsed() < kTogetherRetryMs)
        return;
    m_lastTogether.start();
    Held([&](bool) { SeekAll(int32_t(frontMs)); });
}

void CQorPlayer::SeekAll(int32_t ms)
{
    for (int i = 0; i < m_engineCount; ++i)
        m_engines[size_t(i)]->SeekMs(ms);
}

void CQorPlayer::Play()
{
    m_timer.start(kTimerIntervalMs, this);
    m_state = kStatePlaying;
    for (int i = 0; i < m_engineCount; ++i)
        m_engines[size_t(i)]->Play();
    KeepTogether();
    Send(kMsgPlaying, 0, 0);
}

void CQorPlayer::Pause()
{
    if (m_state != kStatePlaying)
        return;
    m_state = kStatePaused;
    m_timer.stop();
    for (int i = 0; i < m_engineCount; ++i)
        m_engines[size_t(i)]->Pause();
    // The two engines stopped a moment apart, each on the frame after its
    // position: both go to the front's position, so they show one frame.
    if (TwoClocks())
        SeekAll(int32_t(GetPositionMs()));
    Send(kMsgPaused, std::intptr_t(LowBits(GetPositionMs())), 0);
}

void CQorPlayer::Stop()
{
    m_timer.stop();
    m_state = kStateStopped;
    // Closing stops each graph and deletes it; nothing of its position or
    // picture survives, so neither is set first.
    for (int i = 0; i < m_engineCount; ++i)
        m_engines[size_t(i)]->Close();
    if (m_map)
        m_map->SetDataCollected(false);
    Send(kMsgStopped, 0, 0);
}

void CQorPlayer::StepBack(int32_t seconds)
{
    if (m_state != kStatePlaying && m_state != kStatePaused)
        return;
    if (TwoClocks()) {
        Held([&](bool) {
            const int64_t target = GetPositionMs() - int64_t(seconds) * 1000;
            SeekAll(int32_t(std::clamp<int64_t>(target, 0, GetDurationMs())));
        });
    } else {
        for (int i = 0; i < m_engineCount; ++i)
            m_engines[size_t(i)]->StepBack(double(seconds));
    }
    Send(kMsgPosition, 0, std::intptr_t(LowBits(GetPositionMs())));
}

void CQorPlayer::StepForward(int32_t seconds)
{
    if (m_state != kStatePlaying && m_state != kStatePaused)
        return;
    const int64_t duration = GetDurationMs();
    const bool roomLeft = duration - GetPositionMs() >= kStepEndMarginMs;
    if (TwoClocks()) {
        Held([&](bool) {
            const int64_t position = GetPositionMs();
            const int64_t target = roomLeft
                                       ? std::clamp<int64_t>(position + int64_t(seconds) * 1000, 0, duration)
                                       : duration - 1;
            SeekAll(int32_t(target));
        });
    } else {
        for (int i = 0; i < m_engineCount; ++i) {
            if (roomLeft)
                m_engines[size_t(i)]->StepForward(double(seconds));
            else
                m_engines[size_t(i)]->SeekMs(int32_t(duration - 1));
        }
    }
    Send(kMsgPosition, 0, std::intptr_t(LowBits(GetPositionMs())));
}

void CQorPlayer::SeekMs(int32_t ms, bool notify)
{
    Held([&](bool) { SeekAll(ms); });
    if (notify)
        Send(kMsgPosition, 0, std::intptr_t(LowBits(GetPositionMs())));
}

bool CQorPlayer::ScrubMs(int32_t ms)
{
    if (!ScrubSettled())
        return false;
    for (int i = 0; i < m_engineCount; ++i)
        m_engines[size_t(i)]->StartScrubMs(ms);
    return true;
}

bool CQorPlayer::ScrubSettled() const
{
    for (int i = 0; i < m_engineCount; ++i) {
        if (!m_engines[size_t(i)]->SeekSettled())
            return false;
    }
    return true;
}

void CQorPlayer::SetRate(float rate)
{
    m_rate = rate;
    for (int i = 0; i < m_engineCount; ++i)
        m_engines[size_t(i)]->SetRate(rate);
    KeepTogether();
}

void CQorPlayer::SetPictureValue(int32_t value)
{
    m_pictureValue = value;
    if (m_state != kStatePlaying && m_state != kStatePaused)
        return;
    if (m_separate) {
        for (int i = 0; i < m_engineCount; ++i)
            m_engines[size_t(i)]->SetPictureValue(1, value);
        if (m_bothInFront)
            m_engines[0]->SetPictureValue(2, value);
    } else if (m_engineCount > 0) {
        for (int k = 1; k <= m_viewCount; ++k)
            m_engines[0]->SetPictureValue(k, value);
    }
}

void CQorPlayer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    if (m_state != kStatePlaying || m_engineCount == 0)
        return;
    KeepTogether();
    const CMediaEngine &engine0 = *m_engines[0];
    const int graphState = engine0.GetState();
    const int64_t position = int64_t(engine0.GetPositionMs());
    const int64_t duration = int64_t(engine0.GetDurationMs());
    QPointer<CQorPlayer> alive(this);
    if (graphState >= 0 && graphState != CMediaGraph::kNotBuilt && (position >= duration || position < 0))
        Stop();
    // The handler of the stopped message may have closed the window.
    if (alive)
        Send(kMsgPosition, 0, std::intptr_t(LowBits(position)));
}

void CQorPlayer::SwapViews()
{
    if (m_viewCount < 2 || !isVisible())
        return;
    m_swapped = !m_swapped;
    bool shown[kMaxViews] = {};
    for (int i = 0; i < m_viewCount; ++i) {
        CQorViewer *view = m_views[size_t(i)];
        shown[i] = !view->isHidden();
        view->hide();
        view->setGeometry(RectOf(i));
    }
    Repaint();
    for (int i = 0; i < m_viewCount; ++i)
        m_views[size_t(i)]->setVisible(shown[i]);
}

void CQorPlayer::ShowView(int index, bool show)
{
    if (index < 0 || index >= m_viewCount)
        return;
    PlaceView(index);
    m_views[size_t(index)]->setVisible(show);
}

void CQorPlayer::PlaceView(int index)
{
    m_views[size_t(index)]->setGeometry(RectOf(index));
}

bool CQorPlayer::IsViewVisible(int index) const
{
    if (index < 0 || index >= m_viewCount)
        return false;
    return !m_views[size_t(index)]->isHidden();
}

bool CQorPlayer::GetViewRect(int index, QRect &rect) const
{
    if (index != 0 && index != 1)
        return false;
    rect = RectOf(index);
    return true;
}

void CQorPlayer::Repaint()
{
    for (int i = 0; i < m_engineCount; ++i)
        m_engines[size_t(i)]->Repaint();
    for (int i = 0; i < m_viewCount; ++i)
        m_views[size_t(i)]->repaint();
}

QImage CQorPlayer::Snapshot(int which, QImage bitmap) const
{
    if (bitmap.isNull()) {
        bitmap = QImage(size(), QImage::Format_RGB32);
        bitmap.fill(Qt::black);
    }
    if (m_engineCount == 0)
        return bitmap;
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage picture;
    if ((which == 0 || which == -1) && m_engines[0]->GrabFrame(0, picture) == 1)
        painter.drawImage(RectOf(0), picture);
    if (m_streamCount > 1 && m_viewCount > 1 && (which == 1 || which == -1)) {
        const bool grabbed = m_separate && !m_bothInFront
                                 ? m_engines[1] && m_engines[1]->GrabFrame(0, picture) == 1
                                 : m_engines[0]->GrabFrame(1, picture) == 1;
        if (grabbed)
            painter.drawImage(RectOf(1), picture);
    }
    return bitmap;
}

int64_t CQorPlayer::GetPositionMs() const
{
    return m_engineCount > 0 ? int64_t(m_engines[0]->GetPositionMs()) : -1;
}

int64_t CQorPlayer::GetDurationMs() const
{
    return m_engineCount > 0 ? int64_t(m_engines[0]->GetDurationMs()) : -1;
}

CQorViewer *CQorPlayer::View(int index) const
{
    return index >= 0 && index < m_viewCount ? m_views[size_t(index)] : nullptr;
}

QString CQorPlayer::ViewName(int index) const
{
    return index >= 0 && index < m_viewCount ? m_viewNames[size_t(index)] : QString();
}

CMediaEngine *CQorPlayer::Engine(int index) const
{
    return index >= 0 && index < m_engineCount ? m_engines[size_t(index)].get() : nullptr;
}

void CQorPlayer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    for (int i = 0; i < m_viewCount; ++i) {
        PlaceView(i);
        m_views[size_t(i)]->update();
    }
    Repaint();
}

void CQorPlayer::Send(int message, std::intptr_t first, std::intptr_t second)
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    platform::MessageEvent event(message, first, second);
    QCoreApplication::sendEvent(parent, &event);
}

} // namespace playback
