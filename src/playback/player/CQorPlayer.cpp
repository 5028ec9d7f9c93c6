#include "playback/player/CQorPlayer.h"

#include "drivingdata/CTextParser.h"
#include "playback/CMediaEngine.h"
#include "playback/CMediaGraph.h"
#include "playback/PlaybackFailure.h"
#include "playback/PlaybackLog.h"
#include "playback/player/CQorViewer.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace playback
{

namespace
{

// A picture that stays while the clock goes on this long has stopped: its
// stream is damaged from there (its decoder gives nothing for the data).
constexpr int64_t kStalledPictureMs = 1000;
// A seek whose pictures have not all come by then is taken as ended, so
// that the requests after it are served (a damaged stream never gives one).
constexpr qint64 kSeekGiveUpMs = 2000;

// "mm:ss.t" of a moment in ms.
QString NoticeTime(int64_t ms)
{
    const int64_t tenths = std::max<int64_t>(0, ms) / 100;
    return QStringLiteral("%1:%2.%3")
        .arg(tenths / 600, 2, 10, QLatin1Char('0'))
        .arg(tenths / 10 % 60, 2, 10, QLatin1Char('0'))
        .arg(tenths % 10);
}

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
    m_engine.reset();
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
    if (m_engine)
        return;
    m_separate = separate;
    CreateEngines();
}

void CQorPlayer::CreateEngines()
{
    m_engine = std::make_unique<CMediaEngine>();
    m_engine->SetListener([this] { OnEngineChanged(); });
    if (m_volumeSet)
        m_engine->SetVolume(m_volume);
    m_engine->SetApplyPictureAtOpen(m_applyPictureAtOpen);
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
    // A zoom made while paused shows at once: the paused picture is made again.
    connect(view, &CQorViewer::ZoomChanged, this, &CQorPlayer::RepaintSoon);
    m_views[size_t(i)] = view;
    m_viewRects[size_t(i)] = rect;
    m_viewNames[size_t(i)] = name;
    view->setGeometry(RectOf(i));
    view->setVisible(visible);
    return view;
}

void CQorPlayer::MoveView(const QString &name, const QRect &rect)
{
    for (int i = 0; i < m_viewCount; ++i) {
        if (m_viewNames[size_t(i)] != name)
            continue;
        m_viewRects[size_t(i)] = rect;
        // Swapped views occupy each other's rectangles: place both.
        for (int k = 0; k < m_viewCount; ++k)
            PlaceView(k);
        RepaintSoon();
        return;
    }
}

void CQorPlayer::RepaintSoon()
{
    if (m_repaintPending)
        return;
    m_repaintPending = true;
    QTimer::singleShot(0, this, [this] {
        m_repaintPending = false;
        Repaint();
    });
}

int CQorPlayer::Initialize(drivingdata::CTextParser *parser)
{
    // A skin that never said whether the files are separate gets the engine
    // now.
    if (!m_engine)
        CreateEngines();
    m_engine->Attach(std::max(1, m_viewCount), m_views[0], m_views[1]);
    m_parser = parser;
    if (m_separate && m_viewCount == 0)
        return 0;
    return m_engine->CheckComponents();
}

void CQorPlayer::SetVolume(int percent)
{
    m_volume = std::clamp(percent, 0, 100);
    m_volumeSet = true;
    if (m_engine)
        m_engine->SetVolume(m_volume);
}

void CQorPlayer::SetApplyPictureAtOpen(bool apply)
{
    m_applyPictureAtOpen = apply;
    if (m_engine)
        m_engine->SetApplyPictureAtOpen(apply);
}

int64_t CQorPlayer::OpenPair(const QString &front, const QString &rear, drivingdata::CGpsArray *fixes)
{
    m_recordings = {Recording{front, rear}};
    m_lengths = {0};
    m_current = 0;
    const int64_t duration = OpenCurrent(fixes);
    if (duration < 0)
        ClearTimeline();
    return duration;
}

int64_t CQorPlayer::OpenTimeline(const QList<Recording> &recordings)
{
    ClearTimeline();
    m_recordings = recordings;
    // The lengths from the headers place every recording at once; each is
    // corrected to its pipeline's when it opens.
    for (const Recording &r : recordings) {
        QString error;
        m_lengths.push_back(std::max<int64_t>(0, CMediaEngine::ProbeDurationMs(r.front, error)));
    }
    m_openError.clear();
    for (int i = 0; i < int(m_recordings.size()); ++i) {
        if (m_lengths[size_t(i)] <= 0)
            continue;
        m_current = i;
        if (OpenCurrent(nullptr) > 0) {
            PrepareFollowing();
            Q_EMIT RecordingChanged(i);
            return GetDurationMs();
        }
        m_lengths[size_t(i)] = 0;
    }
    if (m_openError.isEmpty())
        m_openError = QStringLiteral("no recording of the timeline can be read");
    ClearTimeline();
    return -1;
}

void CQorPlayer::ClearTimeline()
{
    m_recordings.clear();
    m_lengths.clear();
    m_current = -1;
}

int CQorPlayer::RecordingAt(int64_t ms, int64_t *offsetMs) const
{
    int found = -1;
    int64_t start = 0;
    int64_t foundStart = 0;
    for (int i = 0; i < int(m_lengths.size()); ++i) {
        if (m_lengths[size_t(i)] > 0 && (found < 0 || ms >= start)) {
            found = i;
            foundStart = start;
        }
        start += m_lengths[size_t(i)];
    }
    if (found >= 0 && offsetMs)
        *offsetMs = std::clamp<int64_t>(ms - foundStart, 0, m_lengths[size_t(found)]);
    return found;
}

int64_t CQorPlayer::RecordingStartMs(int index) const
{
    int64_t start = 0;
    for (int i = 0; i < index && i < int(m_lengths.size()); ++i)
        start += m_lengths[size_t(i)];
    return start;
}

QList<int64_t> CQorPlayer::JoinPositions() const
{
    QList<int64_t> joins;
    int64_t start = 0;
    bool first = true;
    for (const int64_t length : m_lengths) {
        if (length <= 0)
            continue;
        if (!first)
            joins.push_back(start);
        first = false;
        start += length;
    }
    return joins;
}

int CQorPlayer::FollowingRecording() const
{
    for (int i = m_current + 1; i < int(m_lengths.size()); ++i) {
        if (m_lengths[size_t(i)] > 0)
            return i;
    }
    return -1;
}

// The next recording prerolls beside the one that plays, so the join shows
// its first pictures at once.
void CQorPlayer::PrepareFollowing()
{
    const int next = FollowingRecording();
    if (next < 0 || !m_engine)
        return;
    const Recording &r = m_recordings[next];
    if (m_engine->PrepareNext(r.front, m_separate ? r.rear : QString()) != 1)
        qCWarning(lcPlayback).noquote() << r.front << ": not prepared:" << m_engine->NextError();
}

// The current recording has ended: the next one that opens takes over, its
// prerolled pictures at once; without one the timeline has ended.
void CQorPlayer::Join()
{
    for (int next = FollowingRecording(); next >= 0; next = FollowingRecording()) {
        const bool running = m_state == kStatePlaying;
        ForgetSeeks();
        bool opened = m_engine->HasNext() && m_engine->SwitchToNext() == 1;
        m_current = next;
        if (opened) {
            OpenedCurrent(nullptr);
        } else {
            opened = OpenCurrent(nullptr) > 0;
            if (opened && running)
                m_engine->RequestPlay();
        }
        if (opened) {
            PrepareFollowing();
            Q_EMIT RecordingChanged(next);
            return;
        }
        qCWarning(lcPlayback).noquote() << m_recordings[next].front << ": skipped:" << m_openError;
        m_lengths[size_t(next)] = 0;
    }
    EndTimeline();
}

void CQorPlayer::EndTimeline()
{
    QPointer<CQorPlayer> alive(this);
    Stop();
    if (alive)
        Q_EMIT TimelineEnded();
}

// Seeks to another recording of the timeline open it first (a pipeline
// built while the user waits for that picture anyway).
bool CQorPlayer::MoveToRecording(int index)
{
    if (index == m_current)
        return true;
    const bool running = m_state == kStatePlaying;
    ForgetSeeks();
    m_current = index;
    if (OpenCurrent(nullptr) <= 0)
        return false;
    if (running)
        m_engine->RequestPlay();
    PrepareFollowing();
    Q_EMIT RecordingChanged(index);
    return true;
}

int64_t CQorPlayer::OpenCurrent(drivingdata::CGpsArray *fixes)
{
    const Recording r = m_recordings.value(m_current);
    const QString &front = r.front;
    const QString &rear = r.rear;
    m_streamCount = 0;
    m_openError.clear();
    m_track = {};
    if (!m_engine) {
        m_openError = QStringLiteral("the player has no media engine");
        return -1;
    }
    m_engine->SetSourceOption(0);
    // Nothing of the previous recording stays behind.
    ForgetSeeks();
    m_engine->Close();
    // Front and rear are branches of one pipeline: one clock. Without a rear
    // file, a front file that holds both pictures shows its second in the
    // rear view.
    CMediaEngine &engine = *m_engine;
    if (engine.Open(front, m_separate ? rear : QString()) != 1) {
        m_openError = engine.OpenError();
        return -1;
    }
    if (engine.GetDurationMs() == 0) {
        Stop();
        m_openError = QStringLiteral("the recording lasts 0 ms");
        return -1;
    }
    return OpenedCurrent(fixes);
}

int64_t CQorPlayer::OpenedCurrent(drivingdata::CGpsArray *fixes)
{
    ClearNotices();
    m_streamCount = m_engine->HasRearFile() ? 2 : m_engine->GetVideoStreamCount();
    const int64_t duration = int64_t(m_engine->GetDurationMs());
    m_lengths[size_t(m_current)] = duration;
    CollectDataTrack(duration, fixes);
    return duration;
}

// Engine 0's data track is collected once. The rear file's track is a copy
// of the front's and is not read.
void CQorPlayer::CollectDataTrack(int64_t durationMs, drivingdata::CGpsArray *fixes)
{
    CMediaEngine &engine = *m_engine;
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
    using datatrack::CDataTrackCollector;
    m_track = m_parser ? CDataTrackCollector::Collect(*m_parser, readLine, durationMs, fixes)
                       : CDataTrackCollector::Empty(durationMs);
}

void CQorPlayer::Play()
{
    m_timer.start(kTimerIntervalMs, this);
    m_state = kStatePlaying;
    ForgetStreamWatch();
    if (m_engine)
        m_engine->RequestPlay();
    ReportState();
}

void CQorPlayer::Pause()
{
    if (m_state != kStatePlaying)
        return;
    m_state = kStatePaused;
    m_timer.stop();
    if (m_engine) {
        // Until the sinks have stopped (and the picture was put back on the
        // position, when a late one was caught) the pause counts as a seek
        // under way to where it was asked: the position holds still.
        const int64_t at = GetPositionMs();
        if (m_engine->RequestPause() == 1 && !m_seekUnderWay && !m_engine->SeekSettled()) {
            m_seekUnderWay = true;
            m_seekTargetMs = at;
        }
    }
    ReportState();
}

void CQorPlayer::Stop()
{
    m_timer.stop();
    m_state = kStateStopped;
    ForgetSeeks();
    ClearTimeline();
    ClearNotices();
    // Closing stops the graph and deletes it; nothing of its position or
    // picture survives, so neither is set first.
    if (m_engine)
        m_engine->Close();
    m_track = {};
    ReportState();
}

void CQorPlayer::StepBack(int32_t seconds)
{
    if (m_state != kStatePlaying && m_state != kStatePaused)
        return;
    RequestSeek(std::max<int64_t>(0, GetPositionMs() - int64_t(seconds) * 1000), false);
    ReportPosition(GetPositionMs());
}

void CQorPlayer::StepForward(int32_t seconds)
{
    if (m_state != kStatePlaying && m_state != kStatePaused)
        return;
    const int64_t duration = GetDurationMs();
    const int64_t position = GetPositionMs();
    RequestSeek(duration - position >= kStepEndMarginMs
                    ? std::clamp<int64_t>(position + int64_t(seconds) * 1000, 0, duration)
                    : duration - 1,
                false);
    ReportPosition(GetPositionMs());
}

void CQorPlayer::StepFrame(int direction)
{
    if (!m_engine || (m_state != kStatePlaying && m_state != kStatePaused) || direction == 0)
        return;
    Pause();
    int64_t frameMs = -1;
    int64_t lengthMs = -1;
    if (!m_engine->ShownFrame(frameMs, lengthMs))
        return;
    if (lengthMs <= 0)
        lengthMs = 1000 / 30;
    // From the picture a seek under way goes to, so that quick presses add up.
    // A picture's time is truncated to the millisecond: from the shown one,
    // aim at the middle of its neighbour, never at an edge it may not reach.
    const int64_t from =
        m_seekTargetMs >= 0 ? m_seekTargetMs : RecordingStartMs(m_current) + frameMs + lengthMs / 2;
    const int64_t to = std::clamp<int64_t>(from + (direction > 0 ? lengthMs : -lengthMs), 0, GetDurationMs());
    RequestSeek(to, false);
    ReportPosition(GetPositionMs());
}

void CQorPlayer::SeekMs(int32_t ms, bool notify)
{
    RequestSeek(ms, false);
    if (notify)
        ReportPosition(GetPositionMs());
}

bool CQorPlayer::ScrubMs(int32_t ms)
{
    RequestSeek(ms, true);
    return true;
}

bool CQorPlayer::ScrubSettled() const
{
    return !m_seekUnderWay && !m_waitingSeek;
}

// Latest wins: a request made while the engine still looks for the last one
// waits, replacing any that waited before it; none is ever waited for here.
void CQorPlayer::RequestSeek(int64_t ms, bool scrub)
{
    if (!m_engine || m_engine->GetState() < 0 || m_engine->GetState() == CMediaGraph::kNotBuilt)
        return;
    ms = std::clamp<int64_t>(ms, 0, GetDurationMs());
    // Timeline time to the recording's own.
    int64_t offset = ms;
    const int index = RecordingAt(ms, &offset);
    if (index >= 0 && index != m_current && !MoveToRecording(index))
        return;
    m_seekTargetMs = ms;
    const SeekRequest request{offset, scrub};
    if (m_seekUnderWay) {
        m_waitingSeek = request;
        return;
    }
    IssueSeek(request);
}

void CQorPlayer::IssueSeek(const SeekRequest &request)
{
    const int32_t ms = int32_t(std::min<int64_t>(request.ms, INT32_MAX));
    const int started = request.scrub ? m_engine->StartScrubMs(ms) : m_engine->StartSeekMs(ms, false);
    m_seekUnderWay = started == 1 && !m_engine->SeekSettled();
    m_seekStarted.start();
    ForgetStreamWatch();
    if (!m_seekUnderWay)
        m_seekTargetMs = -1;
}

// After every bus message of the engine (and on each tick): the seek under
// way has ended when the pipeline rests on its picture; the one that waited
// goes next.
void CQorPlayer::OnEngineChanged()
{
    // An error of the pipeline is told from the event loop: a handler may
    // close the recording, which this bus reading must not see.
    PlaybackFailure failure{};
    QString text;
    if (m_engine->TakeFailure(failure, text)) {
        QMetaObject::invokeMethod(
            this, [this, failure, text] { Q_EMIT PlaybackFailed(int(failure), text); }, Qt::QueuedConnection);
    }
    // The end of a recording with another after it: the join runs from the
    // event loop, outside the bus reading that told it.
    if (m_state == kStatePlaying && !m_joinQueued && FollowingRecording() >= 0 && m_engine->AtEnd()) {
        m_joinQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_joinQueued = false;
                if (m_state == kStatePlaying && m_engine->AtEnd())
                    Join();
            },
            Qt::QueuedConnection);
    }
    if (!m_seekUnderWay)
        return;
    if (!m_engine->SeekSettled()) {
        if (m_seekStarted.elapsed() < kSeekGiveUpMs)
            return;
        qCWarning(lcPlayback) << "a seek to" << m_seekTargetMs << "ms gave no picture within" << kSeekGiveUpMs
                              << "ms; the next request goes ahead";
    }
    m_seekUnderWay = false;
    if (m_waitingSeek) {
        const SeekRequest next = *m_waitingSeek;
        m_waitingSeek.reset();
        IssueSeek(next);
        return;
    }
    m_seekTargetMs = -1;
}

void CQorPlayer::ForgetStreamWatch()
{
    for (StreamWatch &w : m_watch)
        w.frames = -1;
}

// While playing: a picture chain that gets no new picture while the clock
// goes on (and has not reached the end of its file) is damaged from its last
// picture; its view says so until pictures come again. The other streams,
// the sound and the data track play on on the same clock.
void CQorPlayer::WatchStreams(int64_t recordingMs)
{
    for (int k = 0; k < std::min(m_streamCount, m_viewCount); ++k) {
        int64_t frames = 0, lengthMs = 0, lastEndMs = -1;
        if (!m_engine->ChainProgress(k, frames, lengthMs, lastEndMs))
            continue;
        StreamWatch &w = m_watch[size_t(k)];
        if (frames != w.frames) {
            w.frames = frames;
            w.movedAtMs = recordingMs;
            if (w.damaged) {
                w.damaged = false;
                m_views[size_t(k)]->SetNotice(QString());
            }
            continue;
        }
        const bool ended = lastEndMs >= 0 && lastEndMs >= lengthMs - kStalledPictureMs / 10;
        if (w.damaged || ended || recordingMs - w.movedAtMs < kStalledPictureMs)
            continue;
        w.damaged = true;
        const int64_t fromMs = RecordingStartMs(m_current) + (lastEndMs >= 0 ? lastEndMs : w.movedAtMs);
        const QString notice = (k == 0 ? QStringLiteral("Front picture damaged from %1")
                                       : QStringLiteral("Rear picture damaged from %1"))
                                   .arg(NoticeTime(fromMs));
        qCWarning(lcPlayback).noquote() << m_recordings.value(m_current).front << ":" << notice;
        m_views[size_t(k)]->SetNotice(notice);
        Q_EMIT StreamDamaged(k, qint64(fromMs));
    }
}

void CQorPlayer::ClearNotices()
{
    for (StreamWatch &w : m_watch)
        w = StreamWatch{};
    for (int i = 0; i < m_viewCount; ++i)
        m_views[size_t(i)]->SetNotice(QString());
}

void CQorPlayer::ForgetSeeks()
{
    m_seekUnderWay = false;
    m_waitingSeek.reset();
    m_seekTargetMs = -1;
}

void CQorPlayer::SetRate(float rate)
{
    m_rate = rate;
    if (m_engine)
        m_engine->RequestRate(rate);
}

void CQorPlayer::SetPictureValue(int32_t value)
{
    m_pictureValue = value;
    if (m_state != kStatePlaying && m_state != kStatePaused)
        return;
    // Both pictures' filters are in the one graph.
    for (int k = 1; k <= std::min(m_streamCount, m_viewCount); ++k)
        m_engine->SetPictureValue(k, value);
}

void CQorPlayer::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    if (m_state != kStatePlaying || !m_engine)
        return;
    OnEngineChanged();
    const int graphState = m_engine->GetState();
    const int64_t recordingPosition = int64_t(m_engine->GetPositionMs());
    if (m_seekTargetMs < 0)
        WatchStreams(recordingPosition);
    const int64_t recordingDuration = int64_t(m_engine->GetDurationMs());
    QPointer<CQorPlayer> alive(this);
    // The end's position is the duration, told after the stop.
    int64_t position = GetPositionMs();
    if (graphState >= 0 && graphState != CMediaGraph::kNotBuilt && m_seekTargetMs < 0 &&
        recordingPosition >= recordingDuration) {
        if (FollowingRecording() >= 0) {
            Join();
            position = alive ? GetPositionMs() : 0;
        } else {
            EndTimeline();
        }
    }
    // A handler of the stop may have closed the window.
    if (alive)
        ReportPosition(position);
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
    if (m_engine)
        m_engine->Repaint();
    for (int i = 0; i < m_viewCount; ++i)
        m_views[size_t(i)]->repaint();
}

QImage CQorPlayer::Snapshot(int which, QImage bitmap) const
{
    if (bitmap.isNull()) {
        bitmap = QImage(size(), QImage::Format_RGB32);
        bitmap.fill(Qt::black);
    }
    if (!m_engine)
        return bitmap;
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QImage picture;
    // A zoomed view's snapshot holds what the view shows: that part of the
    // full picture.
    const auto shown = [&](int view) {
        const QRectF part = m_views[size_t(view)] ? m_views[size_t(view)]->SourceRect() : QRectF(0, 0, 1, 1);
        return QRectF(part.x() * picture.width(), part.y() * picture.height(), part.width() * picture.width(),
                      part.height() * picture.height());
    };
    if ((which == 0 || which == -1) && m_engine->GrabFrame(0, picture) == 1)
        painter.drawImage(QRectF(RectOf(0)), picture, shown(0));
    if (m_streamCount > 1 && m_viewCount > 1 && (which == 1 || which == -1) &&
        m_engine->GrabFrame(1, picture) == 1)
        painter.drawImage(QRectF(RectOf(1)), picture, shown(1));
    return bitmap;
}

int64_t CQorPlayer::GetPositionMs() const
{
    if (!m_engine)
        return -1;
    // While a seek is under way the position is where it goes.
    if (m_seekTargetMs >= 0)
        return m_seekTargetMs;
    return RecordingStartMs(m_current) + int64_t(m_engine->GetPositionMs());
}

int64_t CQorPlayer::GetDurationMs() const
{
    if (!m_engine)
        return -1;
    if (m_current < 0)
        return int64_t(m_engine->GetDurationMs());
    return RecordingStartMs(int(m_lengths.size()));
}

CQorViewer *CQorPlayer::View(int index) const
{
    return index >= 0 && index < m_viewCount ? m_views[size_t(index)] : nullptr;
}

QString CQorPlayer::ViewName(int index) const
{
    return index >= 0 && index < m_viewCount ? m_viewNames[size_t(index)] : QString();
}

CMediaEngine *CQorPlayer::Engine() const
{
    return m_engine.get();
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

void CQorPlayer::ReportPosition(int64_t ms)
{
    Q_EMIT PositionChanged(qint64(ms));
}

void CQorPlayer::ReportState()
{
    Q_EMIT StateChanged(m_state);
}

} // namespace playback
