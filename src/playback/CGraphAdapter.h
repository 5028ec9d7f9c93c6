#pragma once

#include "platform/av/AvHandles.h"
#include "playback/GstRef.h"

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QSocketNotifier;

typedef struct _GstAppSink GstAppSink;

namespace playback
{

class IRenderTarget;

// The one bridge between a pipeline's streaming threads and the UI thread.
// It receives the decoded frames (I420) of up to two video sinks and the bus
// messages (on the threads that produce them), turns each frame into an RGB
// picture at the size its target shows it (so that the UI thread only copies
// pixels), keeps the latest picture and the latest decoded frame of each
// stream, and hands pictures to the render targets on the thread that
// created it, by queued calls. Pictures the UI thread has no time for are
// replaced by newer ones, never queued up.
//
// Invariant: the pipeline is in the NULL state (no streaming thread runs)
// before Detach is called and before the adapter is destroyed.
class CGraphAdapter : public QObject
{
public:
    // IRenderTarget::SourceRect of a target that shows the whole picture.
    static constexpr QRectF kWholeFrame{0.0, 0.0, 1.0, 1.0};

    // The targets are borrowed; either may be null.
    CGraphAdapter(IRenderTarget *target1, IRenderTarget *target2);
    ~CGraphAdapter() override;

    // Takes the frames of the video sink of a stream (0 or 1) and tells its
    // target how the picture is fitted.
    void AttachSink(int stream, GstElement *appsink);
    // Watches the pipeline's bus: end of stream, steps and errors are
    // recorded where they are posted; the messages that end a state change
    // or a seek (async-done, step-done), the end of stream, errors and
    // warnings are then read on the thread that created the adapter, from
    // the bus's descriptor on the event loop, and handed to listener (the
    // rest are dropped where they are posted). The listener must not
    // destroy the adapter.
    void AttachBus(GstBus *bus, std::function<void(GstMessage *)> listener);
    void Detach();
    // While held, pictures are kept (latest, frames) but not handed to the
    // targets; Repaint hands them over.
    void SetHeld(bool held) { m_held = held; }

    // The latest picture of a stream (0 or 1), top-down Format_RGB32 at its
    // target's size; null when none arrived. timeMs gets its stream time and
    // durationMs how long it is shown (-1 when the stream does not say).
    QImage LatestFrame(int stream, int64_t *timeMs = nullptr, int64_t *durationMs = nullptr) const;
    // The latest frame of a stream at the recording's own size, made now
    // from the decoded frame (for snapshots and reports); null when none.
    QImage FullFrame(int stream) const;
    // Shows each stream's latest picture on its target again, made again
    // first when the target's size changed since.
    void Repaint();
    // Frames that reached the sink of a stream since it was attached, and
    // frames the sink dropped as too late (from its quality messages).
    int64_t FrameCount(int stream) const;
    int64_t DroppedCount(int stream) const;

    bool EndOfStream() const { return m_eos.load(); }
    // Steps the sinks have finished since the adapter was made.
    int64_t StepsDone() const { return m_stepsDone.load(); }
    void ClearEndOfStream() { m_eos.store(false); }
    bool HasError() const { return m_error.load(); }
    QString ErrorText() const;

private:
    // A YUV to RGB converter and scaler with its colour settings; one a
    // thread.
    struct Scaler {
        platform::SwsPtr shrink;    // YUV to smaller YUV
        std::vector<uint8_t> small; // its planes
        platform::SwsPtr context;   // YUV to RGB at one size
        int matrix = -1;
        int fullRange = -1;
    };

    struct Stream {
        IRenderTarget *target = nullptr;
        GstElement *sink = nullptr; // borrowed; the pipeline owns it
        // Used by the sink's streaming thread only: its converter, and the
        // last few pictures, written again once nobody else holds them.
        Scaler scaler;
        QImage recent[3];
        int nextRecent = 0;
        SampleRef lastSample; // the decoded frame of `latest`
        QImage latest;
        QRectF latestSource = kWholeFrame; // the part of the frame `latest` shows
        int64_t latestTimeMs = -1;
        int64_t latestDurationMs = -1;
        bool deliveryPending = false;
        std::atomic<int64_t> frames{0};
        std::atomic<int64_t> dropped{0};
    };

    static GstFlowReturn OnPreroll(GstAppSink *sink, gpointer self);
    static GstFlowReturn OnSample(GstAppSink *sink, gpointer self);
    static GstBusSyncReply OnBusMessage(GstBus *bus, GstMessage *message, gpointer self);
    void ReadBus();
    GstFlowReturn TakeSample(GstAppSink *sink, bool preroll);
    // The part `source` (fractions of the frame, IRenderTarget::SourceRect)
    // of the sample's frame as a picture of `size` (empty: the part's own
    // size), into `canvas` when given (a picture of that size only this
    // thread holds).
    static QImage Render(Scaler &scaler, GstSample *sample, QSize size, Stream *canvas,
                         const QRectF &source = kWholeFrame);
    static void FrameTimes(GstSample *sample, int64_t &timeMs, int64_t &durationMs);
    static QImage &Canvas(Stream &s, int width, int height);
    void Deliver(int stream);

    Stream m_streams[2];
    mutable std::mutex m_mutex; // guards latest, lastSample, the times, deliveryPending, m_errorText
    BusRef m_bus;
    std::unique_ptr<QSocketNotifier> m_busNotifier;
    std::function<void(GstMessage *)> m_listener;
    std::atomic<bool> m_eos{false};
    std::atomic<bool> m_held{false};
    std::atomic<int64_t> m_stepsDone{0};
    std::atomic<bool> m_error{false};
    QString m_errorText;
};

} // namespace playback
