#include "playback/CGraphAdapter.h"

#include "playback/IRenderTarget.h"

#include <QSocketNotifier>

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace playback
{

namespace
{

// A mapped video frame; unmapped when it goes.
struct FrameMapping {
    GstVideoFrame frame;
    bool mapped = false;
    ~FrameMapping()
    {
        if (mapped)
            gst_video_frame_unmap(&frame);
    }
};

int ScalerColourSpace(GstVideoColorMatrix matrix)
{
    switch (matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT709:
        return SWS_CS_ITU709;
    case GST_VIDEO_COLOR_MATRIX_BT2020:
        return SWS_CS_BT2020;
    case GST_VIDEO_COLOR_MATRIX_SMPTE240M:
        return SWS_CS_SMPTE240M;
    default:
        return SWS_CS_ITU601;
    }
}

// libswscale writes its rows in whole vectors: up to some dozens of bytes
// beyond a row's last pixel, and so beyond the end of a picture whose width
// is not a multiple of 16.
constexpr size_t kScalerSlack = 256;

// A Format_RGB32 picture with rows on 64-byte lines (whole groups of 16
// pixels), a spare row after its last, and room for the scaler's overrun
// after that.
QImage MakePicture(QSize size)
{
    const qsizetype stride = (qsizetype(size.width()) * 4 + 63) & ~qsizetype(63);
    auto *bytes =
        static_cast<uchar *>(std::malloc(size_t(stride) * size_t(size.height() + 1) + kScalerSlack));
    if (!bytes)
        return {};
    return QImage(bytes, size.width(), size.height(), stride, QImage::Format_RGB32, &std::free, bytes);
}

// The pixels of a frame that `source` (fractions of it) covers, on even
// coordinates and sizes of at least 2 x 2, inside the frame.
QRect FramePart(const QRectF &source, int width, int height)
{
    if (source == CGraphAdapter::kWholeFrame || width < 2 || height < 2)
        return QRect(0, 0, width, height);
    const auto even = [](double v) { return int(std::floor(v / 2.0)) * 2; };
    const int x = std::clamp(even(source.x() * width), 0, width - 2);
    const int y = std::clamp(even(source.y() * height), 0, height - 2);
    const int w = std::clamp(even(source.width() * width + 1.0), 2, (width - x) & ~1);
    const int h = std::clamp(even(source.height() * height + 1.0), 2, (height - y) & ~1);
    return QRect(x, y, w, h);
}

} // namespace

// A picture of the size to write into: one of the recent ones that nobody
// else holds any more, or a new one. Written through the returned reference
// (the only one), so that writing does not copy it.
QImage &CGraphAdapter::Canvas(Stream &s, int width, int height)
{
    for (QImage &recent : s.recent) {
        if (!recent.isNull() && recent.isDetached() && recent.width() == width && recent.height() == height)
            return recent;
    }
    QImage &slot = s.recent[s.nextRecent];
    s.nextRecent = (s.nextRecent + 1) % int(std::size(s.recent));
    slot = MakePicture(QSize(width, height));
    return slot;
}

// Converts an I420 sample (the sink's caps fix that format) into a top-down
// Format_RGB32 picture, scaled to `size` on the way, honouring both sides'
// strides. Scaling here, in the thread that converts anyway, costs a
// fraction of converting the whole frame and scaling it when painting.
QImage CGraphAdapter::Render(Scaler &scaler, GstSample *sample, QSize size, Stream *canvas,
                             const QRectF &source)
{
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    GstCaps *caps = gst_sample_get_caps(sample);
    if (!buffer || !caps)
        return {};
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, caps) || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_I420)
        return {};
    FrameMapping mapping;
    mapping.mapped = gst_video_frame_map(&mapping.frame, &info, buffer, GST_MAP_READ);
    if (!mapping.mapped)
        return {};
    const int frameWidth = GST_VIDEO_FRAME_WIDTH(&mapping.frame);
    const int frameHeight = GST_VIDEO_FRAME_HEIGHT(&mapping.frame);
    if (frameWidth <= 0 || frameHeight <= 0)
        return {};
    // The part shown, on even pixels (the chroma planes have one sample for
    // each 2 x 2).
    const QRect part = FramePart(source, frameWidth, frameHeight);
    const int width = part.width();
    const int height = part.height();
    if (size.width() <= 0 || size.height() <= 0)
        size = QSize(width, height);
    // The rows converted to RGB: libswscale converts with its vector code
    // only an even number of rows of whole groups of 16 pixels, and is
    // several times slower otherwise. A picture made smaller is converted so
    // from planes of this thread's own, with room for it, into a picture with
    // room for it; the pixels beyond the picture's size are never shown.
    QSize converted = size;

    const uint8_t *planes[3];
    int strides[3];
    for (int p = 0; p < 3; ++p) {
        strides[p] = GST_VIDEO_FRAME_PLANE_STRIDE(&mapping.frame, p);
        const int shift = p == 0 ? 0 : 1;
        planes[p] = static_cast<const uint8_t *>(GST_VIDEO_FRAME_PLANE_DATA(&mapping.frame, p)) +
                    size_t(part.y() >> shift) * size_t(strides[p]) + size_t(part.x() >> shift);
    }
    // A picture made smaller is made smaller in YUV first (bilinear, on
    // planes of a byte a sample) and then converted at its new size:
    // libswscale's conversion to RGB is fast only between equal sizes, and
    // scaling and converting in one pass costs several times as much.
    if (size != QSize(width, height)) {
        scaler.shrink.reset(sws_getCachedContext(scaler.shrink.release(), width, height, AV_PIX_FMT_YUV420P,
                                                 size.width(), size.height(), AV_PIX_FMT_YUV420P,
                                                 SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler.shrink)
            return {};
        const int lumaStride = (size.width() + 31) & ~31;
        const int chromaStride = ((size.width() + 1) / 2 + 31) & ~31;
        const int chromaHeight = (size.height() + 1) / 2;
        converted = QSize((size.width() + 15) & ~15, 2 * chromaHeight);
        scaler.small.resize(size_t(lumaStride) * size_t(converted.height()) +
                            2 * size_t(chromaStride) * size_t(chromaHeight) + kScalerSlack);
        uint8_t *small[3] = {scaler.small.data(),
                             scaler.small.data() + size_t(lumaStride) * size_t(converted.height()), nullptr};
        small[2] = small[1] + size_t(chromaStride) * size_t(chromaHeight);
        const int smallStrides[3] = {lumaStride, chromaStride, chromaStride};
        sws_scale(scaler.shrink.get(), planes, strides, 0, height, small, smallStrides);
        for (int p = 0; p < 3; ++p) {
            planes[p] = small[p];
            strides[p] = smallStrides[p];
        }
    }

    scaler.context.reset(sws_getCachedContext(scaler.context.release(), converted.width(), converted.height(),
                                              AV_PIX_FMT_YUV420P, converted.width(), converted.height(),
                                              AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
    if (!scaler.context)
        return {};
    const GstVideoColorimetry &colorimetry = GST_VIDEO_INFO_COLORIMETRY(&info);
    const int matrix = ScalerColourSpace(colorimetry.matrix);
    const int fullRange = colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255 ? 1 : 0;
    if (matrix != scaler.matrix || fullRange != scaler.fullRange) {
        sws_setColorspaceDetails(scaler.context.get(), sws_getCoefficients(matrix), fullRange,
                                 sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        scaler.matrix = matrix;
        scaler.fullRange = fullRange;
    }

    QImage fresh;
    if (!canvas)
        fresh = MakePicture(size);
    QImage &image = canvas ? Canvas(*canvas, size.width(), size.height()) : fresh;
    if (image.isNull())
        return {};
    uint8_t *target[1] = {image.bits()};
    const int targetStride[1] = {int(image.bytesPerLine())};
    sws_scale(scaler.context.get(), planes, strides, 0, converted.height(), target, targetStride);
    return image;
}

void CGraphAdapter::FrameTimes(GstSample *sample, int64_t &timeMs, int64_t &durationMs)
{
    GstBuffer *buffer = gst_sample_get_buffer(sample);
    timeMs = -1;
    durationMs = -1;
    if (!buffer)
        return;
    const GstSegment *segment = gst_sample_get_segment(sample);
    if (segment && GST_BUFFER_PTS_IS_VALID(buffer)) {
        const guint64 streamTime =
            gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
        if (streamTime != GST_CLOCK_TIME_NONE)
            timeMs = static_cast<int64_t>(streamTime / GST_MSECOND);
    }
    if (GST_BUFFER_DURATION_IS_VALID(buffer))
        durationMs = static_cast<int64_t>(GST_BUFFER_DURATION(buffer) / GST_MSECOND);
}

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

void CGraphAdapter::AttachBus(GstBus *bus, std::function<void(GstMessage *)> listener)
{
    m_bus = BusRef(bus, RefMode::AddRef);
    m_listener = std::move(listener);
    gst_bus_set_sync_handler(bus, &CGraphAdapter::OnBusMessage, this, nullptr);
    GPollFD pollFd{};
    gst_bus_get_pollfd(bus, &pollFd);
    m_busNotifier = std::make_unique<QSocketNotifier>(qintptr(pollFd.fd), QSocketNotifier::Read);
    connect(m_busNotifier.get(), &QSocketNotifier::activated, this, &CGraphAdapter::ReadBus);
}

// UI thread: the messages the sync handler passed on, in the order posted.
void CGraphAdapter::ReadBus()
{
    if (!m_bus)
        return;
    while (GstMessage *message = gst_bus_pop(m_bus.get())) {
        if (m_listener)
            m_listener(message);
        gst_message_unref(message);
    }
}

void CGraphAdapter::Detach()
{
    m_busNotifier.reset();
    m_listener = nullptr;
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
        std::lock_guard lock(m_mutex);
        s.lastSample.Reset();
    }
}

QImage CGraphAdapter::LatestFrame(int stream, int64_t *timeMs, int64_t *durationMs) const
{
    if (stream < 0 || stream > 1)
        return {};
    std::lock_guard lock(m_mutex);
    if (timeMs)
        *timeMs = m_streams[stream].latestTimeMs;
    if (durationMs)
        *durationMs = m_streams[stream].latestDurationMs;
    return m_streams[stream].latest;
}

QImage CGraphAdapter::FullFrame(int stream) const
{
    if (stream < 0 || stream > 1)
        return {};
    SampleRef sample;
    {
        std::lock_guard lock(m_mutex);
        sample = m_streams[stream].lastSample;
    }
    if (!sample)
        return {};
    Scaler scaler;
    return Render(scaler, sample.get(), QSize(), nullptr);
}

void CGraphAdapter::Repaint()
{
    for (Stream &s : m_streams) {
        if (!s.target)
            continue;
        QImage frame;
        SampleRef sample;
        QRectF shown;
        {
            std::lock_guard lock(m_mutex);
            frame = s.latest;
            sample = s.lastSample;
            shown = s.latestSource;
        }
        // A paused picture made before the view changed size, or zoomed, is
        // made again for what the view now shows.
        const QSize size = s.target->PictureSize();
        const QRectF source = s.target->SourceRect();
        if (sample && !frame.isNull() && size.isValid() && !size.isEmpty() &&
            (frame.size() != size || source != shown)) {
            Scaler scaler;
            const QImage again = Render(scaler, sample.get(), size, nullptr, source);
            if (!again.isNull()) {
                frame = again;
                std::lock_guard lock(m_mutex);
                if (s.lastSample.get() == sample.get()) {
                    s.latest = again;
                    s.latestSource = source;
                }
            }
        }
        if (!frame.isNull())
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
    int64_t durationMs = -1;
    FrameTimes(sample.get(), timeMs, durationMs);
    const QRectF source = s.target ? s.target->SourceRect() : kWholeFrame;
    QImage image = Render(s.scaler, sample.get(), s.target ? s.target->PictureSize() : QSize(), &s, source);
    if (image.isNull())
        return GST_FLOW_OK;
    bool post = false;
    {
        std::lock_guard lock(m_mutex);
        s.lastSample = std::move(sample);
        s.latest = std::move(image);
        s.latestSource = source;
        s.latestTimeMs = timeMs;
        s.latestDurationMs = durationMs;
        if (s.target && !s.deliveryPending && !m_held) {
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
        return GST_BUS_PASS;
    case GST_MESSAGE_STEP_DONE:
        ++self->m_stepsDone;
        return GST_BUS_PASS;
    case GST_MESSAGE_ASYNC_DONE:
    case GST_MESSAGE_WARNING:
        return GST_BUS_PASS;
    case GST_MESSAGE_ERROR: {
        CGError error;
        gst_message_parse_error(message, error.out(), nullptr);
        {
            std::lock_guard lock(self->m_mutex);
            if (self->m_errorText.isEmpty())
                self->m_errorText = QString::fromUtf8(error.message());
        }
        self->m_error = true;
        return GST_BUS_PASS;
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
    // A sync handler that drops a message owns it: the bus does not release
    // it. Every message holds its source element, so a dropped message
    // left alone keeps the element, and through it the pipeline, alive.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace playback
