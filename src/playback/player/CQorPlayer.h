#pragma once

#include "datatrack/CDataTrackCollector.h"
#include "drivingdata/CGpsArray.h"
#include "playback/player/Recording.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace drivingdata
{
class CTextParser;
} // namespace drivingdata

namespace playback
{

class CMediaEngine;
class CQorViewer;

// The player control of the main window: one or two video views, the media
// engine that renders into them, the data-track collection into the
// driving-data views right after an open, and a 100 ms timer while playing.
//
// It tells about every change by Qt signals with typed arguments, emitted
// inside its own calls and timer tick, so that directly connected handlers
// may call the player again (the stop at the end of a recording typically
// opens the next one) or destroy it. Positions are 64-bit ms of the
// timeline.
//
// In separate mode the front and the rear file are two branches of the
// engine's one pipeline: one clock, so one seek or pause reaches both
// pictures and a paused pair shows the same frame.
//
// Everything runs on the UI thread. Borrowed pointers (parser, views of the
// driving data, parent) must outlive the player or be handed in again.
class CQorPlayer : public QWidget
{
    Q_OBJECT

public:
    // Player states.
    enum State : int {
        kStateStopped = 0,   // stopped, engines closed
        kStatePlaying = 1,   // the timer runs
        kStatePaused = 2,    // paused by Pause
        kStateNotPlayed = 3, // constructed, nothing played yet
    };

    static constexpr int kMaxViews = 2;
    static constexpr int kTimerIntervalMs = 100;
    // Size of the buffer a data-track line is read into.
    static constexpr int kLineBufferSize = 1024;

    explicit CQorPlayer(QWidget *parent = nullptr);
    ~CQorPlayer() override;

    // --- Creation by the skin loader, in this order ---

    // Makes this a child of parent at rect (parent's client coordinates) with
    // the window text "CQorPlayer" and the skin's control number. False when
    // there is no parent.
    bool Create(const QRect &rect, QWidget *parent, int controlId);
    int ControlId() const { return m_controlId; }

    // Stores the flag (whether the rear file beside the front is played) and
    // creates the engine, once. Later calls change nothing.
    void SetSeparateFiles(bool separate);
    bool IsSeparate() const { return m_separate; }

    // A view named name (compared exactly): an existing one gets the new
    // rectangle (player's client coordinates) and is shown or hidden; a new
    // name adds a view while there are fewer than two. Null for a third name.
    CQorViewer *AddView(const QString &name, const QRect &rect, bool visible);
    // Moves the view named name to a new rectangle (the window grew), its
    // visibility as it is; the pictures are made again at the new size.
    void MoveView(const QString &name, const QRect &rect);

    // --- Calls of the main window ---

    // Attaches the engine to the views, keeps the borrowed line parser (null:
    // the data track is not read) and probes the media components through the engine:
    // 1 all present, -1 demuxer or data-track reader missing, -2 no video
    // decoder, -3 no AAC decoder, -4 no picture filter; 0 when nothing was
    // probed (separate mode without views).
    int Initialize(drivingdata::CTextParser *parser);

    // Volume of the recording's sound in percent (0-100).
    void SetVolume(int percent);
    int Volume() const { return m_volume; }
    void SetApplyPictureAtOpen(bool apply);

    int GetViewCount() const { return m_viewCount; }
    int GetStreamCount() const { return m_streamCount; }
    int GetState() const { return m_state; }

    // Opens the front file (and in separate mode the rear file, which may be
    // null, empty or missing without failing the open) and collects the data
    // track (TakeTrack) and, when given, its valid fixes. The duration in ms, or -1
    // when the front does not open or lasts 0 ms (that also runs Stop). The
    // state does not change: Play comes next.
    int64_t OpenPair(const QString &front, const QString &rear, drivingdata::CGpsArray *fixes);
    // Why the last OpenPair failed, in the words of the library that refused
    // (the probe, GStreamer, libavformat); empty after one that succeeded.
    const QString &OpenError() const { return m_openError; }
    // The data track collected by the last OpenPair that succeeded, handed
    // over once (the views take it in bulk); empty afterwards.
    datatrack::CCollectedTrack TakeTrack() { return std::exchange(m_track, {}); }

    // Nothing here waits for the media: each call asks the pipeline and
    // returns; the pipeline's answers come from its bus on the event loop.
    // Repositioning calls go through a latest-wins queue: a request made
    // while the engine still looks for the last picture waits, replacing
    // any request that waited before it. While a seek is under way or
    // waits, the position reads as where it goes.

    // Starts the timer and the engine whatever the state; emits StateChanged.
    void Play();
    // Only while playing; emits StateChanged (the position holds still).
    void Pause();
    // Stops the timer, closes the recording; emits StateChanged. The recording
    // must be opened again before it can play.
    void Stop();
    // Relative steps in seconds while playing or paused; emit PositionChanged. A
    // step forward with less than 10 ms left lands 1 ms before the end.
    void StepBack(int32_t seconds);
    void StepForward(int32_t seconds);
    // One picture forward (direction > 0) or back (< 0) while playing or
    // paused; pauses first. Emits PositionChanged.
    void StepFrame(int direction);
    // Seeks in any state to the exact moment; emits PositionChanged when notify
    // is set.
    void SeekMs(int32_t ms, bool notify);
    // Follows a dragged position slider: decodes on from a paused picture a
    // little behind ms, else an accurate seek (CMediaGraph::StartScrub);
    // emits nothing. (Key-frame seeks were tried: with a key frame a second
    // they show fewer distinct pictures than exact ones while the thumb
    // moves.) A SeekMs when the slider is let go puts the pictures on the
    // exact moment. Always true: the request is taken.
    bool ScrubMs(int32_t ms);
    // No seek is under way or waiting.
    bool ScrubSettled() const;
    void SetRate(float rate);
    float Rate() const { return m_rate; }
    // Brightness -255..255; applied to the pictures while playing or paused,
    // kept by the engine for the next open.
    void SetPictureValue(int32_t value);
    int32_t PictureValue() const { return m_pictureValue; }

    // --- Views ---

    // Exchanges the rectangles of the two views; only with two views while
    // the player is visible.
    void SwapViews();
    bool IsSwapped() const { return m_swapped; }
    // Moves view index (0 or 1) to its current rectangle and shows or hides
    // it; other indexes and missing views are ignored.
    void ShowView(int index, bool show);
    // Whether view index is shown (its own show state, whatever the
    // player's); false for missing views and indexes above 1.
    bool IsViewVisible(int index) const;
    // The rectangle view index (0 or 1) occupies now, swap applied, in the
    // player's client coordinates. False, rect untouched, for other indexes.
    bool GetViewRect(int index, QRect &rect) const;
    // Shows the last pictures again and paints the views at once.
    void Repaint();

    // Draws the current picture of the first (which = 0), the second (1) or
    // both (-1) streams, stretched smoothly, onto the rectangles their views
    // occupy, into bitmap, or into a new black picture of the player's size
    // when bitmap is null. Areas no picture covers keep their content.
    QImage Snapshot(int which, QImage bitmap = QImage()) const;

    // --- The timeline ---
    //
    // The player plays an ordered list of recordings as one position space:
    // positions, durations and seeks are in the timeline's time, which runs
    // through the recordings one after the other. OpenPair opens a timeline
    // of one. While one recording plays the next prerolls beside it, and at
    // its end its first pictures replace the last ones at once, front and
    // rear together; a recording that cannot be read or does not open is
    // skipped (logged). The data track (TakeTrack) is the open recording's,
    // at its own times (the position in it: RecordingAt). Stop ends the
    // timeline.

    // Opens the first recording of the list that opens: the timeline's
    // duration in ms, or -1 (the reason in OpenError) when none does. Emits
    // RecordingChanged for it. Play comes next.
    int64_t OpenTimeline(const QList<Recording> &recordings);
    int RecordingCount() const { return int(m_recordings.size()); }
    // The open recording's index in the list; -1 without a timeline.
    int CurrentRecording() const { return m_current; }
    // The recording that plays at timeline time ms (skipped ones never) and,
    // in offsetMs, the moment in it; -1 without a timeline.
    int RecordingAt(int64_t ms, int64_t *offsetMs = nullptr) const;
    // Where recording index starts in timeline time.
    int64_t RecordingStartMs(int index) const;
    // The timeline times at which one recording gives way to the next. The
    // lengths come from the files' headers until each recording opened, so
    // the later joins may move by a few ms as the timeline plays.
    QList<int64_t> JoinPositions() const;

    // The position and duration in timeline ms; -1 without an engine.
    int64_t GetPositionMs() const;
    int64_t GetDurationMs() const;

    // Inspection.
    CQorViewer *View(int index) const;
    QString ViewName(int index) const;
    // The media engine; null before SetSeparateFiles or Initialize.
    CMediaEngine *Engine() const;

Q_SIGNALS:
    // The position in timeline ms (every tick while playing, after a step,
    // a notified seek, the end); the state after Play, Pause, Stop (also at
    // the end, before the position of the end); the recording of the timeline that is
    // open now (after an open, a join, a seek into another recording); the
    // end of the timeline's last recording (after the stop it makes).
    void PositionChanged(qint64 ms);
    void StateChanged(int state);
    void RecordingChanged(int index);
    void TimelineEnded();
    // Picture chain stream (0 front, 1 rear) of the open recording gives no
    // pictures from timeline time fromMs on while the rest plays; its view
    // shows "Front picture damaged from mm:ss.t" until pictures come again.
    void StreamDamaged(int stream, qint64 fromMs);
    // The pipeline of the open recording posted an error while it played:
    // its kind (a playback::PlaybackFailure) and GStreamer's words. (A
    // recording that does not open at all fails its open instead.)
    void PlaybackFailed(int failure, const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void ReportState();
    void CreateEngines();
    struct SeekRequest {
        int64_t ms = 0;
        bool scrub = false;
    };
    void RequestSeek(int64_t ms, bool scrub);
    void IssueSeek(const SeekRequest &request);
    void OnEngineChanged();
    void ForgetSeeks();
    struct StreamWatch {
        int64_t frames = -1;   // pictures of the chain when last looked at; -1: look again
        int64_t movedAtMs = 0; // recording time at which they last changed
        bool damaged = false;
    };
    void WatchStreams(int64_t recordingMs);
    void ForgetStreamWatch();
    void ClearNotices();
    void ReportPosition(int64_t ms);
    // The timeline's recording m_current: opened (the duration, or -1), and
    // what follows an open (stream count, length, data track).
    int64_t OpenCurrent(drivingdata::CGpsArray *fixes);
    int64_t OpenedCurrent(drivingdata::CGpsArray *fixes);
    void ClearTimeline();
    int FollowingRecording() const;
    void PrepareFollowing();
    void Join();
    void EndTimeline();
    bool MoveToRecording(int index);
    void CollectDataTrack(int64_t durationMs, drivingdata::CGpsArray *fixes);
    void PlaceView(int index);
    // One Repaint from the event loop, however many views moved before it.
    void RepaintSoon();
    QRect RectOf(int index) const { return m_viewRects[size_t(index ^ (m_swapped ? 1 : 0))]; }

    std::array<CQorViewer *, kMaxViews> m_views{}; // children, owned through Qt's tree
    std::array<QRect, kMaxViews> m_viewRects;
    std::array<QString, kMaxViews> m_viewNames;
    bool m_repaintPending = false;
    int m_viewCount = 0;
    std::unique_ptr<CMediaEngine> m_engine;
    bool m_separate = false;
    bool m_volumeSet = false; // SetVolume was called: the engine carries m_volume
    bool m_applyPictureAtOpen = false;

    drivingdata::CTextParser *m_parser = nullptr; // borrowed
    datatrack::CCollectedTrack m_track;

    int m_controlId = 0;
    int m_streamCount = 0;
    QString m_openError;
    int m_state = kStateNotPlayed;
    float m_rate = 1.0f;
    int32_t m_pictureValue = 0;
    int m_volume = 50;
    bool m_swapped = false;
    QBasicTimer m_timer;
    bool m_seekUnderWay = false;
    QElapsedTimer m_seekStarted;
    std::array<StreamWatch, kMaxViews> m_watch;
    bool m_joinQueued = false;
    QList<Recording> m_recordings;
    std::vector<int64_t> m_lengths; // of each recording in ms; 0: skipped
    int m_current = -1;
    std::optional<SeekRequest> m_waitingSeek;
    int64_t m_seekTargetMs = -1; // where the seek under way or waiting goes; -1: none
};

} // namespace playback
