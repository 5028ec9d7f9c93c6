#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace playback
{

class CMediaGraph;
class IRenderTarget;
enum class PlaybackFailure;

// One playback pipeline as the player control sees it: the render targets of
// its window(s), a few options, and at most one media graph (the open file).
//
// Every call comes from the UI thread. Positions are media time in
// milliseconds. Control operations report 1 for success and 0 for failure;
// without a graph they do nothing and report 1, except StepBack, StepForward
// and SetRate, which report 0.
class CMediaEngine
{
public:
    CMediaEngine();
    ~CMediaEngine();
    CMediaEngine(const CMediaEngine &) = delete;
    CMediaEngine &operator=(const CMediaEngine &) = delete;

    // Mode is the number of windows this engine renders into (1 or 2); the
    // targets are borrowed and must outlive the engine's graphs (window2 may
    // be null). Creates the graph object when there is none, so that
    // CheckComponents can run before anything is opened.
    void Attach(int mode, IRenderTarget *window1, IRenderTarget *window2);

    // Probes the media components: 1 all present; -1 demuxer or data-track
    // reader missing; -2 no H.264 decoder; -3 no AAC decoder; -4 no picture
    // filter (videobalance). -1 also without a graph object (before Attach).
    int CheckComponents();

    // Builds a fresh graph for the file (with its rear file, in mode 2, when
    // rearPath is not empty: one pipeline, one clock), prerolled and resting
    // stopped with its first frames shown. A rear file that cannot play is
    // left out. 1 opened, 0 failed. Without window 1 or with a null path it
    // fails at once and the current graph stays; otherwise the current graph
    // is torn down first, and a failed open leaves none.
    int Open(const QString &path, const QString &rearPath = QString());

    // The next recording of a timeline: its graph is built and prerolled
    // beside the open one (its pictures kept from the windows), without
    // waiting. 1 under way, 0 refused at once (the reason in NextError).
    int PrepareNext(const QString &path, const QString &rearPath = QString());
    const QString &NextError() const { return m_nextError; }
    // Whether a prepared recording waits; dropping it stops its preroll.
    bool HasNext() const { return bool(m_next); }
    void DropNext();
    // The prepared recording becomes the open one, its first pictures shown
    // at once, running when the open one was: 1, or 0 when its preroll
    // failed (nothing open then, the reason in OpenError). Waits only when
    // the preroll has not ended yet (bounded).
    int SwitchToNext();
    // A recording's length in ms as its front file's header gives it,
    // without building a pipeline; -1 with the reason when it cannot be
    // read.
    static int64_t ProbeDurationMs(const QString &path, QString &error);

    // Why the last Open failed, in the words of the library that refused;
    // empty after an Open that succeeded.
    const QString &OpenError() const { return m_error; }

    // Stops and deletes the graph (the engine then has none). Always 1.
    int Close();

    // Current position; after the end of the stream it reads as the duration.
    // 0 without a graph or when it cannot be read.
    uint64_t GetPositionMs() const;
    // Duration from the graph's cache; 0 without a graph or when unknown.
    uint64_t GetDurationMs() const;
    // 0 running, 1 paused, 2 stopped, 3 nothing built yet; -1 without a graph.
    int GetState() const;
    // Video streams of the open file (1 or 2); 0 without a graph.
    int GetVideoStreamCount() const;

    // Runs from paused or stopped (at the end it starts over from 0), with the
    // stored rate clamped to 0.5-2.0 unless it is exactly 1.0.
    int Play();
    int Pause();
    // Only from running or paused; the position is kept.
    int Stop();
    // Accurate seek; returns once the picture at the new position is shown
    // (or a time limit ran out).
    int SeekMs(int32_t ms);
    // SeekMs in two halves, so that several engines seek at once: the start
    // returns at once (keyFrame: to the nearest key frame, fast), the finish
    // waits for the picture; SeekSettled tells without waiting whether it
    // has come.
    int StartSeekMs(int32_t ms, bool keyFrame);
    int FinishSeek();
    bool SeekSettled() const;
    // Starts the next picture of a dragged slider (CMediaGraph::StartScrub).
    int StartScrubMs(int32_t ms);
    // Relative seeks while running or paused, clamped to 0 and the duration.
    int StepBack(double seconds);
    int StepForward(double seconds);
    // Pauses, stores the rate and runs again if the graph was running.
    int SetRate(float rate);

    // The same without waiting (CMediaGraph::RequestRun and the others):
    // asked and returned; the ends come through the listener.
    int RequestPlay();
    int RequestPause();
    int RequestRate(float rate);
    // Called on the UI thread after each bus message of the open graph (see
    // CMediaGraph::SetListener); kept across opens. It must not close the
    // engine: a listener that would queues that for later.
    void SetListener(std::function<void()> listener);

    // Shows the last frame of each render target again.
    void Repaint();

    // Stored in the engine and in the graph; the data-track reader has no
    // options, so the value only travels along.
    void SetSourceOption(uint8_t option);
    uint8_t SourceOption() const { return m_sourceOption; }

    // Brightness of a stream (1 or 2), -255 (black) to +255 (white), 0
    // neutral. With a graph the value is stored and applied; without one
    // nothing is stored and the result is 1.
    int SetPictureValue(int stream, int32_t value);
    int PictureValue() const { return m_pictureValue; }

    // When set, every open applies the picture value to each video stream.
    void SetApplyPictureAtOpen(bool apply) { m_applyPictureAtOpen = apply; }
    bool ApplyPictureAtOpen() const { return m_applyPictureAtOpen; }

    // The current picture of stream 1 (which = 0) or stream 2 (which = 1,
    // mode 2 only) at its native size, top-down, QImage::Format_RGB32, a copy
    // of its own. 1 when a picture was stored in bitmap, 0 (bitmap untouched)
    // when there is none.
    int GrabFrame(int which, QImage &bitmap);

    // The next data-track line: up to length bytes (in: capacity, out: bytes
    // stored; binary-safe, not terminated) and its media time in ms. 0 a line,
    // 38 after the last line (also for a file without a data track), -1 this
    // line could not be read (the next call moves on); 1 without a graph.
    int ReadDataLine(char *buffer, int &length, int32_t &mediaTimeMs);

    // Volume of this engine's audio, 0-100 percent (linear amplitude); kept
    // across opens. The system mixer is never touched.
    void SetVolume(int percent);
    int Volume() const { return m_volumePercent; }

    int Mode() const { return m_mode; }
    // The stream time and length (-1 unknown) in ms of the front picture
    // shown last; false without one.
    bool ShownFrame(int64_t &timeMs, int64_t &lengthMs) const;
    // Pictures chain k (0 front, 1 rear) has had, and how long its file
    // lasts in ms; false without that chain.
    bool ChainProgress(int k, int64_t &frames, int64_t &lengthMs, int64_t &lastFrameEndMs) const;
    // The first error of the open graph while it played (CMediaGraph::
    // TakeFailure).
    bool TakeFailure(PlaybackFailure &failure, QString &text);
    // Whether the open recording has played to its end (or stopped on an
    // error); false without one.
    bool AtEnd() const;
    // Whether the open graph plays a rear file beside the front.
    bool HasRearFile() const;
    // The open graph, or null; for inspection (element names, frame counts).
    const CMediaGraph *Graph() const { return m_graph.get(); }

private:
    bool RetryWithoutRear(const QString &path);

    int m_mode = 0;
    IRenderTarget *m_window1 = nullptr; // borrowed
    IRenderTarget *m_window2 = nullptr; // borrowed
    std::unique_ptr<CMediaGraph> m_graph;
    std::unique_ptr<CMediaGraph> m_next; // the next recording, prerolling
    QString m_nextError;
    std::function<void()> m_listener;
    uint8_t m_sourceOption = 1;
    bool m_applyPictureAtOpen = false;
    int32_t m_pictureValue = 0;
    int m_volumePercent = 100;
    QString m_error;
};

} // namespace playback
