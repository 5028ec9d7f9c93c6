#pragma once

#include "platform/av/AvHandles.h"
#include "playback/GstRef.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

typedef struct _GstAppSink GstAppSink;

namespace playback
{

class IRenderTarget;

// The one bridge between a pipeline's streaming threads and the UI thread.
// It receives the decoded frames (I420) of up to two video sinks and the bus
// messages (on the threads that produce them), turns each frame into an RGB
// picture, keeps the latest picture of each stream, and hands pictures to the
// render targets on the thread that created it, by queued calls. Pictures
// the UI thread has no time for are replaced by newer ones, never queued up.
//
// Invariant: the pipeline is in the NULL state (no streaming thread runs)
// before Detach is called and before the adapter is destroyed.
class CGraphAdapter : public QObject
{
public:
    // The targets are borrowed; either may be null.
    CGraphAdapter(IRenderTarget *target1, IRenderTarget *target2);
    ~CGraphAdapter() override;

    // Takes the frames of the video sink of a stream (0 or 1) and tells its
    // target how the picture is fitted.
    void AttachSink(int stream, GstElement *appsink);
    // Watches the pipeline's bus: end of stream and errors are recorded, every
    // message is then dropped (the graph polls, nothing reads the bus).
    void AttachBus(GstBus *bus);
    void Detach();

    // The latest frame of a stream (0 or 1), top-down Format_RGB32 sharing the
    // sink's buffer; null when none arrived. timeMs gets its stream time and
    // durationMs how long it is shown (-1 when the stream does not say).
    QImage LatestFrame(int stream, int64_t *timeMs = nullptr, int64_t *durationMs = nullptr) const;
    // Shows each stream's latest frame on its target again.
    void Repaint();
    // Frames that reached the sink of a stream since it was attached, and
    // frames the sink dropped as too late (from its quality messages).
    int64_t FrameCount(int stream) const;
    int64_t DroppedCount(int stream) const;

    bool EndOfStream() const { return m_eos.load(); }
    void ClearEndOfStream() { m_eos.store(false); }
    bool HasError() const { return m_error.load(); }
    QString ErrorText() const;

private:
    struct Stream {
        IRenderTarget *target = nullptr;
        GstElement *sink = nullptr; // borrowed; the pipeline owns it
        // Used by the sink's streaming thread only: the YUV to RGB converter
        // and its colour settings, and the last few pictures, written again
        // once nobody else holds them.
        platform::SwsPtr scaler;
        int scalerMatrix = -1;
        int scalerFullRange = -1;
        QImage recent[3];
        int nextRecent = 0;
        QImage latest;
        int64_t latestTimeMs = -1;
        int64_t latestDurationMs = -1;
        bool deliveryPending = false;
        std::atomic<int64_t> frames{0};
        std::atomic<int64_t> dropped{0};
    };

    static GstFlowReturn OnPreroll(GstAppSink *sink, gpointer self);
    static GstFlowReturn OnSample(GstAppSink *sink, gpointer self);
    static GstBusSyncReply OnBusMessage(GstBus *bus, GstMessage *message, gpointer self);
    GstFlowReturn TakeSample(GstAppSink *sink, bool preroll);
    static QImage ToImage(Stream &s, GstSample *sample, int64_t &timeMs, int64_t &durationMs);
    static QImage &Canvas(Stream &s, int width, int height);
    void Deliver(int stream);

    Stream m_streams[2];
    mutable std::mutex m_mutex; // guards latest, its times, deliveryPending, m_errorText
    BusRef m_bus;
    std::atomic<bool> m_eos{false};
    std::atomic<bool> m_error{false};
    QString m_errorText;
};

} // namespace playback
