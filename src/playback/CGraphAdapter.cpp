#include "playback/CGraphAdapter.h"

#include "playback/IRenderTarget.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

namespace playback
{

namespace
{

// A mapped video frame kept alive for as long as a QImage shows its pixels.
// The mapping holds a reference to the buffer; unmapping drops it.
struct MappedFrame {
    GstVideoFrame frame;
    ~MappedFrame() { gst_video_frame_unmap(&frame); }
};

void ReleaseMappedFrame(void *info)
{
    delete static_cast<MappedFrame *>(info);
}

// Wraps the pixels of a BGRx sample (Format_RGB32 in memory on a little-endian
// machine; the sink's caps fix that format) without copying them, with the
// buffer's own stride.
QImage ImageFromSample(GstSample *sample, int64_t &timeMs)
{
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstCaps *caps = gst_sample_get_caps(sample);
    if (!buffer || !caps)
        return {};
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, caps) || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRx)
        return {};
    auto mapped = std::make_unique<MappedFrame>();
    if (!gst_video_frame_map(&mapped->frame, &info, buffer, GST_MAP_READ))
        return {};
    const int width = GST_VIDEO_FRAME_WIDTH(&mapped->frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&mapped->frame);
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0);
    auto *pixels = static_cast<const uchar *>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0));

    timeMs = -1;
    const GstSegment *segment = gst_sample_get_segment(sample);
    if (segment && GST_BUFFER_PTS_IS_VALID(buffer)) {
        const guint64 streamTime =
            gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        if (streamTime != GST_CLOCK_TIME_NONE)
            timeMs = static_cast<int64_t>(streamTime / GST_MSECOND);
    }
    MappedFrame *owner = mapped.release();
    return QImage(pixels, width, height, stride, QImage::Format_RGB32, ReleaseMappedFrame, owner);
}

} // namespace

CGraphAdapter::CGraphAdapter(IRenderTarget *target1, IRenderTarget *target2)
{
    m_streams[0].target = target1;
    m_streams[1].target = target2;
}

CGraphAdapter::~CGraphAdapter()
{
    Detach();
}

void CGraphAdapter::AttachSink(int stream, GstElement *appsink)
{
    if (stream < 0 || stream > 1 || !appsink)
        return;
    Stream &s = m_streams[stream];
    s.sink = appsink;
    s.frames = 0;
    s.dropped = 0;
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = &CGraphAdapter::OnPreroll;
    callbacks.new_sample = &CGraphAdapter::OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, this, nullptr);
    if (s.target)
        s.target->SetFit(IRenderTarget::Fit::Stretch);
}

void CGraphAdapter::AttachBus(GstBus *bus)
{
    m_bus = BusRef(bus, RefMode::AddRef);
    gst_bus_set_sync_handler(bus, &CGraphAdapter::OnBusMessage, this, nullptr);
}

void CGraphAdapter::Detach()
{
    if (m_bus) {
        gst_bus_set_sync_handler(m_bus.get(), nullptr, nullptr, nullptr);
        m_bus.Reset();
    }
    for (Stream &s : m_streams) {
        if (s.sink) {
            GstAppSinkCallbacks none{};
            gst_app_sink_set_callbacks(GST_APP_SINK(s.sink), &none, nullptr, nullptr);
            s.sink = nullptr;
        }
    }
}

QImage CGraphAdapter::LatestFrame(int stream, int64_t *timeMs) const
{
    if (stream < 0 || stream > 1)
        return {};
    std::lock_guard lock(m_mutex);
    if (timeMs)
        *timeMs = m_streams[stream].latestTimeMs;
    return m_streams[stream].latest;
}

void CGraphAdapter::Repaint()
{
    for (Stream &s : m_streams) {
        QImage frame;
        {
            std::lock_guard lock(m_mutex);
            frame = s.latest;
        }
        if (s.target && !frame.isNull())
            s.target->ShowFrame(frame);
    }
}

int64_t CGraphAdapter::FrameCount(int stream) const
{
    return stream >= 0 && stream <= 1 ? m_streams[stream].frames.load() : 0;
}

int64_t CGraphAdapter::DroppedCount(int stream) const
{
    return stream >= 0 && stream <= 1 ? m_streams[stream].dropped.load() : 0;
}

QString CGraphAdapter::ErrorText() const
{
    std::lock_guard lock(m_mutex);
    return m_errorText;
}

GstFlowReturn CGraphAdapter::OnPreroll(GstAppSink *sink, gpointer self)
{
    return static_cast<CGraphAdapter *>(self)->TakeSample(sink, true);
}

GstFlowReturn CGraphAdapter::OnSample(GstAppSink *sink, gpointer self)
{
    return static_cast<CGraphAdapter *>(self)->TakeSample(sink, false);
}

// Streaming thread.
GstFlowReturn CGraphAdapter::TakeSample(GstAppSink *sink, bool preroll)
{
    SampleRef sample(preroll ? gst_app_sink_pull_preroll(sink) : gst_app_sink_pull_sample(sink),
                     RefMode::Adopt);
    if (!sample)
        return GST_FLOW_OK;
    const int stream = GST_ELEMENT(sink) == m_streams[1].sink ? 1 : 0;
    Stream &s = m_streams[stream];
    // A sample that was shown as the preroll frame comes again when playback
    // starts; it is the same picture, so it is not counted twice.
    if (!preroll)
        ++s.frames;
    int64_t timeMs = -1;
    QImage image = ImageFromSample(sample.get(), timeMs);
    if (image.isNull())
        return GST_FLOW_OK;
    bool post = false;
    {
        std::lock_guard lock(m_mutex);
        s.latest = std::move(image);
        s.latestTimeMs = timeMs;
        if (s.target && !s.deliveryPending) {
            s.deliveryPending = true;
            post = true;
        }
    }
    if (post)
        QMetaObject::invokeMethod(
            this, [this, stream] { Deliver(stream); }, Qt::QueuedConnection);
    return GST_FLOW_OK;
}

// UI thread.
void CGraphAdapter::Deliver(int stream)
{
    Stream &s = m_streams[stream];
    QImage frame;
    {
        std::lock_guard lock(m_mutex);
        s.deliveryPending = false;
        frame = s.latest;
    }
    if (s.target && !frame.isNull())
        s.target->ShowFrame(frame);
}

// Any thread that posts on the bus.
GstBusSyncReply CGraphAdapter::OnBusMessage(GstBus *, GstMessage *message, gpointer data)
{
    auto *self = static_cast<CGraphAdapter *>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        self->m_eos = true;
        break;
    case GST_MESSAGE_ERROR: {
        CGError error;
        gst_message_parse_error(message, error.out(), nullptr);
        {
            std::lock_guard lock(self->m_mutex);
            if (self->m_errorText.isEmpty())
                self->m_errorText = QString::fromUtf8(error.message());
        }
        self->m_error = true;
        break;
    }
    case GST_MESSAGE_QOS:
        for (Stream &s : self->m_streams) {
            if (s.sink && GST_MESSAGE_SRC(message) == GST_OBJECT(s.sink)) {
                GstFormat format = GST_FORMAT_UNDEFINED;
                guint64 processed = 0, dropped = 0;
                gst_message_parse_qos_stats(message, &format, &processed, &dropped);
                if (format == GST_FORMAT_BUFFERS)
                    s.dropped = int64_t(dropped);
            }
        }
        break;
    default:
        break;
    }
    return GST_BUS_DROP; // the bus releases the dropped message
}

} // namespace playback
