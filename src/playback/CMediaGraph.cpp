#include "playback/CMediaGraph.h"

#include "datatrack/CDataTrackReader.h"
#include "playback/CGraphAdapter.h"
#include "playback/CStreamProbe.h"
#include "playback/PlaybackFailure.h"
#include "playback/PlaybackLog.h"

#include <QFile>
#include <QSet>

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace playback
{

namespace
{

// Preroll of a freshly built pipeline: the first preroll in a process takes
// a few hundred ms; far beyond that the file is not going to play.
constexpr int64_t kPrerollTimeoutNs = 10 * GST_SECOND;
// State changes and seeks on a prerolled pipeline take tens of ms.
constexpr int64_t kSettleTimeoutNs = 5 * GST_SECOND;
// Slice of a bounded wait between looks at the adapter's error flag.
constexpr int64_t kWaitSliceNs = 20 * GST_MSECOND;
// How far before the end a seek to the end goes: inside the last frame.
constexpr int64_t kLastFrameLeadNs = GST_MSECOND;
// How far ahead of the paused picture a scrub decodes on rather than seeks.
// A seek decodes from the key frame before the position, on average half a
// key-frame interval (a recorder writes one a second or more often); decoding
// on costs the frames in between.
constexpr int64_t kStepAheadNs = 500 * GST_MSECOND;

constexpr float kMinRate = 0.5f;
constexpr float kMaxRate = 2.0f;

// Audio sinks that failed to open once are not tried again in this process.
std::mutex g_failedSinksMutex;
QSet<QByteArray> g_failedSinks;

bool FactoryCanMake(const char *factory)
{
    ElementRef element(gst_element_factory_make(factory, nullptr), RefMode::AddRef);
    return bool(element);
}

void SetQueueLimits(GstElement *queue)
{
    // Keep the buffer and byte limits but drop the time limit: with it, slow
    // rates stall in preroll while the decoder still waits for input.
    g_object_set(queue, "max-size-time", guint64(0), nullptr);
}

// Threads of each converter and decoder.
unsigned WorkerThreads()
{
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min(4u, cores);
}

// Threads of the decoder of a stream of this many pixels a second (0:
// unknown). Frame threads cost about a quarter more CPU than one thread
// decoding alone (each keeps its own decoding state and they wait on each
// other), and one thread decodes a 1080p30 stream at several times real
// time, fast enough for the quickest rate and for seeks; more threads come
// in only for more pixels than that (H.265 counts double).
unsigned DecoderThreads(double pixelsPerSecond, bool hevc)
{
    if (pixelsPerSecond <= 0)
        return WorkerThreads();
    constexpr double kOneThread = 1920.0 * 1088.0 * 30.0;
    const double work = pixelsPerSecond * (hevc ? 2.0 : 1.0);
    return std::clamp(unsigned(std::ceil(work / kOneThread)), 1u, WorkerThreads());
}

// Best decoder for compressed video of the given caps.
QByteArray VideoDecoderFor(const QString &capsText)
{
    if (capsText.startsWith(QLatin1String("video/x-h264")))
        return "avdec_h264";
    CapsRef caps(gst_caps_from_string(capsText.toUtf8().constData()), RefMode::Adopt);
    if (!caps)
        return {};
    const CFeatureList all(gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, GST_RANK_MARGINAL));
    CFeatureList fit(gst_element_factory_list_filter(all.get(), caps.get(), GST_PAD_SINK, FALSE));
    fit.SortByRank();
    QByteArray name;
    if (fit.get())
        name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(fit.get()->data));
    return name;
}

} // namespace

bool CMediaGraph::EnsureGStreamer(QString &error)
{
    static std::once_flag once;
    static QString failure;
    std::call_once(once, [] {
        CGError gerror;
        if (!gst_init_check(nullptr, nullptr, gerror.out())) {
            failure = QStringLiteral("GStreamer does not start: %1").arg(QString::fromUtf8(gerror.message()));
            qCWarning(lcPlayback).noquote() << failure;
        }
    });
    error = failure;
    return failure.isEmpty();
}

// What the demuxer's pad-added handler links each new pad to. Written by the
// UI thread before the pipeline leaves NULL, read by the streaming thread;
// the counters are only touched by the handler (under the mutex).
struct CMediaGraph::PadRouting {
    GstElement *pipeline = nullptr; // borrowed
    PadRef videoInputs[2];          // sink pads of the rendered video chains, in order
    PadRef audioInput;              // sink pad of the audio chain, or none
    std::mutex mutex;
    int videoPadsSeen = 0;
    bool audioPadSeen = false;
    QByteArray prefix; // of the names of its discarding branches: the file's role
    int discards = 0;
    std::atomic<bool> linkFailed{false};
};

CMediaGraph::CMediaGraph(int mode, IRenderTarget *window1, IRenderTarget *window2, uint8_t sourceOption)
    : m_mode(mode), m_window1(window1), m_window2(window2), m_sourceOption(sourceOption)
{
}

CMediaGraph::~CMediaGraph()
{
    Teardown();
}

int CMediaGraph::CheckComponents()
{
    QString error;
    if (!EnsureGStreamer(error))
        return -1;
    if (!FactoryCanMake("filesrc") || !FactoryCanMake("qtdemux") || !av_find_input_format("mp4"))
        return -1;
    if (!FactoryCanMake("avdec_h264"))
        return -2;
    if (!FactoryCanMake("avdec_aac"))
        return -3;
    if (!FactoryCanMake("videobalance"))
        return -4;
    return 1;
}

// Null, with the reason noted, when the factory is missing or the pipeline
// refuses the element.
ElementRef CMediaGraph::AddElement(const char *factory, const char *name)
{
    ElementRef element(gst_element_factory_make(factory, name), RefMode::AddRef);
    if (!element) {
        Fail(QStringLiteral("GStreamer has no element \"%1\" (is its plugin installed?)")
                 .arg(QLatin1String(factory)));
        return element;
    }
    if (!gst_bin_add(GST_BIN(m_pipeline.get()), element.get())) {
        Fail(QStringLiteral("the pipeline refused its element \"%1\"").arg(QLatin1String(name)));
        element.Reset();
    }
    return element;
}

int CMediaGraph::Fail(const QString &why)
{
    // The first reason is the cause; later ones are its consequences.
    if (m_error.isEmpty()) {
        m_error = why;
        qCWarning(lcPlayback).noquote() << m_path << ":" << why;
    }
    return kFail;
}

// The desktop's audio sink, opened (READY) on its own first: a sink that
// fails to open inside the pipeline blocks the pipeline's way down to NULL.
// GST_AUDIO_SINK_OVERRIDE names the sink to use instead. Without any, the
// silent fakeaudiosink keeps the clock; null only when even that is missing.
ElementRef CMediaGraph::MakeAudioSink()
{
    QList<QByteArray> candidates;
    const QByteArray override = qgetenv("GST_AUDIO_SINK_OVERRIDE");
    if (!override.isEmpty())
        candidates << override;
    else
        candidates << "pulsesink"
                   << "alsasink";
    for (const QByteArray &factory : candidates) {
        {
            std::lock_guard lock(g_failedSinksMutex);
            if (g_failedSinks.contains(factory))
                continue;
        }
        ElementRef sink(gst_element_factory_make(factory.constData(), kSoundSinkName), RefMode::AddRef);
        if (sink && gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS)
            return sink;
        if (sink)
            gst_element_set_state(sink.get(), GST_STATE_NULL);
        std::lock_guard lock(g_failedSinksMutex);
        g_failedSinks.insert(factory);
    }
    return ElementRef(gst_element_factory_make("fakeaudiosink", kSoundSinkName), RefMode::AddRef);
}

// A filesrc ! demuxer branch; the demuxer's pads are linked as they appear.
ElementRef CMediaGraph::AddFileBranch(const QString &path, const QString &demuxer, const char *demuxerName,
                                      PadRouting *routing)
{
    const QByteArray sourceName = QByteArray(demuxerName).replace("demuxer", "file");
    ElementRef file = AddElement("filesrc", sourceName.constData());
    ElementRef demux = AddElement(demuxer.toUtf8().constData(), demuxerName);
    if (!file || !demux)
        return {};
    g_object_set(file.get(), "location", QFile::encodeName(path).constData(), nullptr);
    if (!gst_element_link(file.get(), demux.get())) {
        Fail(QStringLiteral("the file source does not link to the demuxer %1").arg(demuxer));
        return {};
    }
    g_signal_connect(demux.get(), "pad-added", G_CALLBACK(&CMediaGraph::OnPadAdded), routing);
    return demux;
}

int CMediaGraph::Build(const QString &path, const QString &rearPath)
{
    const int started = StartBuild(path, rearPath, false);
    return started < 0 ? started : FinishBuild();
}

int CMediaGraph::StartBuild(const QString &path, const QString &rearPath, bool holdPictures)
{
    m_path = path;
    m_error.clear();
    m_rearUsed = false;
    if (!EnsureGStreamer(m_error))
        return Fail(m_error);
    // The platform's own path limit, in the file system's encoding.
    if (QFile::encodeName(path).size() >= PATH_MAX)
        return Fail(QStringLiteral("the path is too long"));

    CStreamProbe::Layout layout;
    QString error;
    if (!CStreamProbe::Probe(path, layout, error))
        return Fail(error);
    m_videoStreamCount = int(layout.videoCaps.size());
    if (m_videoStreamCount < 1 || m_videoStreamCount > 2)
        return Fail(QStringLiteral("%1 video streams (one or two play)").arg(m_videoStreamCount));

    // The rear file is the rear picture only when it can play; a recording
    // whose rear file is damaged plays its front.
    CStreamProbe::Layout rearLayout;
    if (m_mode == 2 && !rearPath.isEmpty() && QFile::encodeName(rearPath).size() < PATH_MAX) {
        if (CStreamProbe::Probe(rearPath, rearLayout, error) && !rearLayout.videoCaps.empty())
            m_rearUsed = true;
        else
            qCWarning(lcPlayback).noquote() << rearPath << ": the rear file is left out:" << error;
    }

    // The data track is read apart from the pipeline, by its index. A file
    // with a data track the reader refuses (samples outside the file) is
    // damaged; a file without one plays and has no lines.
    if (layout.hasDataTrack) {
        m_reader = std::make_unique<CDataTrackReader>();
        if (!m_reader->Open(path))
            return Fail(QStringLiteral("the data track cannot be read (samples outside the file)"));
    }

    m_pipeline = ElementRef(gst_pipeline_new("media graph"), RefMode::AddRef);
    // The caps of the picture chains: the front's first stream, then the
    // rear file's, or the front's second one in two windows.
    std::vector<QString> chainCaps{layout.videoCaps[0]};
    std::vector<double> chainRates{layout.videoPixelRates.empty() ? 0.0 : layout.videoPixelRates[0]};
    if (m_rearUsed) {
        chainCaps.push_back(rearLayout.videoCaps[0]);
        chainRates.push_back(rearLayout.videoPixelRates.empty() ? 0.0 : rearLayout.videoPixelRates[0]);
    } else if (m_mode == 2 && m_videoStreamCount == 2) {
        chainCaps.push_back(layout.videoCaps[1]);
        chainRates.push_back(layout.videoPixelRates.size() > 1 ? layout.videoPixelRates[1] : 0.0);
    }
    const bool twoWindows = chainCaps.size() == 2;
    m_adapter = std::make_unique<CGraphAdapter>(m_window1, twoWindows ? m_window2 : nullptr);
    m_adapter->SetHeld(holdPictures);
    m_probedDurationNs = layout.durationNs;
    m_rearLengthNs = m_rearUsed ? rearLayout.durationNs : layout.durationNs;
    m_stepsAsked = 0;
    m_dropped.clear();
    BusRef bus(gst_pipeline_get_bus(GST_PIPELINE(m_pipeline.get())), RefMode::Adopt);
    m_adapter->AttachBus(bus.get(), [this](GstMessage *message) { OnBusMessage(message); });

    m_routings.clear();
    for (int f = 0; f < (m_rearUsed ? 2 : 1); ++f) {
        auto routing = std::make_unique<PadRouting>();
        routing->pipeline = m_pipeline.get();
        routing->prefix = f == 0 ? "front" : "rear";
        m_routings.push_back(std::move(routing));
    }
    PadRouting &front = *m_routings[0];

    // Sound chain, of the front file only: AAC needs its decoder (its
    // absence fails the build); PCM needs none; without a usable output the
    // file plays silently.
    if (layout.audio != CStreamProbe::Audio::None) {
        if (layout.audio == CStreamProbe::Audio::Aac) {
            m_audioDecoder = AddElement("avdec_aac", kSoundDecoderName);
            if (!m_audioDecoder)
                return kFail;
        }
        m_audioRenderer = MakeAudioSink();
        if (m_audioRenderer) {
            if (!gst_bin_add(GST_BIN(m_pipeline.get()), m_audioRenderer.get()))
                return Fail(QStringLiteral("the pipeline refused the audio output"));
            g_object_set(m_audioRenderer.get(), "sync", TRUE, nullptr);
            ElementRef queue = AddElement("queue", "sound-queue");
            ElementRef convert = AddElement("audioconvert", "sound-converter");
            ElementRef resample = AddElement("audioresample", "sound-resampler");
            m_volumeElement = AddElement("volume", kVolumeName);
            if (!queue || !convert || !resample || !m_volumeElement)
                return kFail;
            SetQueueLimits(queue.get());
            g_object_set(m_volumeElement.get(), "volume", m_volume, nullptr);
            bool linked = m_audioDecoder ? gst_element_link_many(queue.get(), m_audioDecoder.get(),
                                                                 convert.get(), nullptr)
                                         : gst_element_link(queue.get(), convert.get());
            linked = linked && gst_element_link_many(convert.get(), resample.get(), m_volumeElement.get(),
                                                     m_audioRenderer.get(), nullptr);
            if (!linked)
                return Fail(QStringLiteral("the audio chain does not link"));
            front.audioInput = PadRef(gst_element_get_static_pad(queue.get(), "sink"), RefMode::Adopt);
        }
    }

    // Picture chains: queue ! decoder ! videobalance ! videoconvert ! appsink.
    const char *decoderNames[2] = {kFrontDecoderName, kRearDecoderName};
    const char *pictureNames[2] = {kFrontPictureName, kRearPictureName};
    const char *converterNames[2] = {kFrontConverterName, kRearConverterName};
    const char *sinkNames[2] = {kFrontSinkName, kRearSinkName};
    const char *queueNames[2] = {"front-queue", "rear-queue"};
    ElementRef *decoders[2] = {&m_decoder1, &m_decoder2};
    ElementRef *pictures[2] = {&m_picture1, &m_picture2};
    ElementRef *converters[2] = {&m_converter1, &m_converter2};
    ElementRef *renderers[2] = {&m_renderer1, &m_renderer2};
    for (size_t k = 0; k < chainCaps.size(); ++k) {
        const QByteArray decoderFactory = VideoDecoderFor(chainCaps[k]);
        if (decoderFactory.isEmpty())
            return Fail(QStringLiteral("no decoder for the video (%1) is installed").arg(chainCaps[k]));
        ElementRef queue = AddElement("queue", queueNames[k]);
        *decoders[k] = AddElement(decoderFactory.constData(), decoderNames[k]);
        *pictures[k] = AddElement("videobalance", pictureNames[k]);
        *converters[k] = AddElement("videoconvert", converterNames[k]);
        *renderers[k] = AddElement("appsink", sinkNames[k]);
        if (!queue || !*decoders[k] || !*pictures[k] || !*converters[k] || !*renderers[k])
            return kFail;
        // 8-bit to 8-bit needs no dithering; it only costs time.
        g_object_set(converters[k]->get(), "n-threads", WorkerThreads(), "dither", 0, nullptr);
        // A frame-threaded decoder also holds back one frame per thread
        // before its first picture.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(decoders[k]->get()), "max-threads")) {
            const bool hevc = chainCaps[k].startsWith(QLatin1String("video/x-h265"));
            g_object_set(decoders[k]->get(), "max-threads", gint(DecoderThreads(chainRates[k], hevc)),
                         nullptr);
        }
        SetQueueLimits(queue.get());
        // The renderer takes frames at the stream's size as I420 (the
        // converter only works when a decoder gives another layout) and the
        // adapter turns them into RGB pictures; the view scales when it
        // paints. Late frames are dropped like a display sink does, and
        // upstream is told to catch up.
        CapsRef caps(gst_caps_from_string("video/x-raw, format=(string)I420"), RefMode::Adopt);
        g_object_set(renderers[k]->get(), "caps", caps.get(), "sync", TRUE, "qos", TRUE, "max-lateness",
                     gint64(20 * GST_MSECOND), "max-buffers", guint(1), "enable-last-sample", FALSE, nullptr);
        if (!gst_element_link_many(queue.get(), decoders[k]->get(), pictures[k]->get(), converters[k]->get(),
                                   renderers[k]->get(), nullptr))
            return Fail(QStringLiteral("the chain of video stream %1 does not link").arg(k + 1));
        m_adapter->AttachSink(int(k), renderers[k]->get());
        // The rear chain takes the rear file's first picture, or the front
        // file's second one.
        PadRouting &routing = k == 1 && m_rearUsed ? *m_routings[1] : front;
        routing.videoInputs[k == 1 && !m_rearUsed ? 1 : 0] =
            PadRef(gst_element_get_static_pad(queue.get(), "sink"), RefMode::Adopt);
    }

    m_source = AddFileBranch(path, layout.demuxer, kFrontDemuxerName, &front);
    if (!m_source)
        return kFail;
    if (m_rearUsed && !AddFileBranch(rearPath, rearLayout.demuxer, kRearDemuxerName, m_routings[1].get()))
        return kFail;

    // Preroll: the first frames reach the renderers and the graph rests
    // stopped at the start.
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return Fail(StateFailure(QStringLiteral("paused")));
    return kOk;
}

bool CMediaGraph::PrerollEnded() const
{
    if (!m_pipeline || m_state != kNotBuilt)
        return true;
    return m_adapter->HasError() || LinkFailed() ||
           gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 0) != GST_STATE_CHANGE_ASYNC;
}

int CMediaGraph::FinishBuild()
{
    if (!m_pipeline)
        return Fail(QStringLiteral("the pipeline was not built"));
    GstState reached = GST_STATE_VOID_PENDING;
    if (!WaitForState(kPrerollTimeoutNs, QStringLiteral("the first pictures"), &reached))
        return kFail;
    if (reached != GST_STATE_PAUSED)
        return Fail(QStringLiteral("the pipeline did not come to rest on its first pictures"));

    // The recording lasts as long as its front file: asked of the front
    // sink, the query reaches the front demuxer only.
    gint64 duration = 0;
    if (!gst_element_query_duration(m_renderer1.get(), GST_FORMAT_TIME, &duration) || duration <= 0)
        duration = m_probedDurationNs;
    if (duration <= 0)
        return Fail(QStringLiteral("the file gives no duration"));
    m_durationNs = duration;
    m_state = kStopped;
    return kOk;
}

// Streaming thread of the demuxer.
void CMediaGraph::OnPadAdded(GstElement *, GstPad *pad, gpointer data)
{
    auto *routing = static_cast<PadRouting *>(data);
    std::lock_guard lock(routing->mutex);
    const CGString padName(gst_pad_get_name(pad));
    const QByteArray name(padName.get());
    GstPad *target = nullptr;
    if (name.startsWith("video_")) {
        const int index = routing->videoPadsSeen++;
        if (index < 2)
            target = routing->videoInputs[index].get();
    } else if (name.startsWith("audio_") && !routing->audioPadSeen) {
        routing->audioPadSeen = true;
        target = routing->audioInput.get();
    }
    if (target) {
        if (gst_pad_link(pad, target) != GST_PAD_LINK_OK)
            routing->linkFailed = true;
        return;
    }
    // Everything else (the data track's text pad, a stream that is not shown,
    // a second audio stream) goes to a discarding sink, synchronised so that
    // the position stays that of the played streams.
    const QByteArray discard = routing->prefix + "-discard-" + QByteArray::number(++routing->discards);
    ElementRef queue(gst_element_factory_make("queue", (discard + "-queue").constData()), RefMode::AddRef);
    ElementRef sink(gst_element_factory_make("fakesink", discard.constData()), RefMode::AddRef);
    if (!queue || !sink) {
        routing->linkFailed = true;
        return;
    }
    SetQueueLimits(queue.get());
    g_object_set(sink.get(), "sync", TRUE, "async", FALSE, nullptr);
    if (!gst_bin_add(GST_BIN(routing->pipeline), queue.get()) ||
        !gst_bin_add(GST_BIN(routing->pipeline), sink.get())) {
        routing->linkFailed = true;
        return;
    }
    PadRef input(gst_element_get_static_pad(queue.get(), "sink"), RefMode::Adopt);
    if (!gst_element_link(queue.get(), sink.get()) || !gst_element_sync_state_with_parent(sink.get()) ||
        !gst_element_sync_state_with_parent(queue.get()) || gst_pad_link(pad, input.get()) != GST_PAD_LINK_OK)
        routing->linkFailed = true;
}

bool CMediaGraph::LinkFailed() const
{
    return std::any_of(m_routings.begin(), m_routings.end(),
                       [](const std::unique_ptr<PadRouting> &r) { return r->linkFailed.load(); });
}

// The GStreamer error that stopped the pipeline, else what was asked of it.
QString CMediaGraph::StateFailure(const QString &asked) const
{
    // A failed state change can be seen before the element that caused it has
    // posted its error (a decoder returns its flow error first and posts the
    // message after), so its words are given a moment to arrive.
    constexpr auto kErrorGrace = std::chrono::milliseconds(250);
    const auto until = std::chrono::steady_clock::now() + kErrorGrace;
    while (m_adapter && !m_adapter->HasError() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const QString error = m_adapter ? m_adapter->ErrorText() : QString();
    if (!error.isEmpty())
        return error;
    if (LinkFailed())
        return QStringLiteral("a stream of the file could not be linked to its chain");
    return QStringLiteral("the pipeline refused to go to %1").arg(asked);
}

// False, with the reason noted, when the pipeline failed or `what` did not
// settle in time.
bool CMediaGraph::WaitForState(int64_t timeoutNs, const QString &what, GstState *reached)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::nanoseconds(timeoutNs);
    for (;;) {
        GstState current = GST_STATE_VOID_PENDING;
        GstState pending = GST_STATE_VOID_PENDING;
        const GstStateChangeReturn ret =
            gst_element_get_state(m_pipeline.get(), &current, &pending, kWaitSliceNs);
        if (reached)
            *reached = current;
        if (ret == GST_STATE_CHANGE_SUCCESS || ret == GST_STATE_CHANGE_NO_PREROLL)
            return true;
        if (ret == GST_STATE_CHANGE_FAILURE || m_adapter->HasError() || LinkFailed()) {
            Fail(StateFailure(what));
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            Fail(QStringLiteral("%1 did not come within %2 s").arg(what).arg(double(timeoutNs) / GST_SECOND));
            return false;
        }
    }
}

void CMediaGraph::Teardown()
{
    if (m_pipeline)
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
    if (m_adapter)
        m_adapter->Detach();
    m_state = kStopped;
    m_dropped.clear();
    m_audioRenderer.Reset();
    m_renderer1.Reset();
    m_renderer2.Reset();
    m_decoder1.Reset();
    m_decoder2.Reset();
    m_audioDecoder.Reset();
    m_source.Reset();
    m_converter1.Reset();
    m_converter2.Reset();
    m_picture1.Reset();
    m_picture2.Reset();
    m_volumeElement.Reset();
    m_routings.clear();
    m_pipeline.Reset();
    m_adapter.reset();
    if (m_reader)
        m_reader->Close();
    m_reader.reset();
}

int CMediaGraph::Run()
{
    if (m_state != kPaused && m_state != kStopped)
        return kWrongState;
    m_error.clear();
    if (SeekBeforeRun(true) < 0)
        return kFail;
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return Fail(StateFailure(QStringLiteral("playing")));
    // From a prerolled PAUSED no ASYNC_DONE comes; wait for the state itself.
    if (!WaitForState(kSettleTimeoutNs, QStringLiteral("playing")))
        return kFail;
    m_state = kRunning;
    // The audio balance stays centred: nothing here pans it.
    return kOk;
}

int CMediaGraph::Pause()
{
    if (!m_pipeline)
        return kWrongState;
    const bool wasRunning = m_state == kRunning;
    m_error.clear();
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return Fail(StateFailure(QStringLiteral("paused")));
    if (!WaitForState(kSettleTimeoutNs, QStringLiteral("the pause")))
        return kFail;
    m_state = kPaused;
    if (wasRunning)
        KeepPictureInStep(true);
    return kOk;
}

// A new rate is set by a flushing seek while the pipeline still rests. An
// instant rate change (without a flush) takes effect only when playback
// reaches the data the demuxer had pushed by then, a few hundred ms later,
// and a flushing seek before that point got the change applied on top of its
// own rate: twice the speed asked for. From the end, playing starts over.
// Without waiting, the seek and the state change end together on the
// streaming threads.
int CMediaGraph::SeekBeforeRun(bool wait)
{
    if (m_rate != 1.0f)
        m_rate = std::clamp(m_rate, kMinRate, kMaxRate);
    int64_t position = 0;
    const bool atEnd = GetPosition(position) && position >= m_durationNs;
    if (!atEnd && m_rate == m_appliedRate)
        return kOk;
    const int64_t from = atEnd ? 0 : position;
    return wait ? FlushingSeek(from, m_rate) : StartFlushingSeek(from, m_rate, false);
}

int CMediaGraph::RequestRun()
{
    if (m_state != kPaused && m_state != kStopped && m_state != kRunning)
        return kWrongState;
    m_error.clear();
    if (SeekBeforeRun(false) < 0)
        return kFail;
    m_checkPicture = false;
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return Fail(QStringLiteral("the pipeline refused to play"));
    m_state = kRunning;
    return kOk;
}

int CMediaGraph::RequestPause()
{
    if (!m_pipeline)
        return kWrongState;
    const bool wasRunning = m_state == kRunning;
    m_error.clear();
    const GstStateChangeReturn ret = gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED);
    if (ret == GST_STATE_CHANGE_FAILURE)
        return Fail(QStringLiteral("the pipeline refused to pause"));
    m_state = kPaused;
    // The picture the sinks stop on is checked once they have one.
    m_checkPicture = wasRunning;
    if (ret != GST_STATE_CHANGE_ASYNC)
        CheckPictureOnce();
    return kOk;
}

int CMediaGraph::RequestRate(float rate)
{
    m_rate = rate;
    if (m_state != kRunning)
        return kOk;
    if (m_rate != 1.0f)
        m_rate = std::clamp(m_rate, kMinRate, kMaxRate);
    int64_t position = 0;
    if (m_rate == m_appliedRate || !GetPosition(position) || position >= m_durationNs)
        return kOk;
    return StartFlushingSeek(position, m_rate, false);
}

void CMediaGraph::CheckPictureOnce()
{
    if (!m_checkPicture)
        return;
    m_checkPicture = false;
    KeepPictureInStep(false);
}

// UI thread, from the event loop: what the streaming threads posted.
void CMediaGraph::OnBusMessage(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        LogBusMessage(message);
        // The first error is the cause; the ones after it its consequences.
        if (!m_failureNoted) {
            CGError error;
            gst_message_parse_error(message, error.out(), nullptr);
            m_failureNoted = true;
            m_failure = FailureOf(error.get() ? error.get()->domain : 0, error.get() ? error.get()->code : 0);
            m_failureText = QString::fromUtf8(error.message());
        }
        break;
    }
    case GST_MESSAGE_WARNING:
        LogBusMessage(message);
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(m_pipeline.get()))
            CheckPictureOnce();
        break;
    default:
        break;
    }
    if (m_listener)
        m_listener();
}

// Every error and warning with the element that posted it and its debug
// text, which names the cause (the decoder's own words, the file offset).
void CMediaGraph::LogBusMessage(GstMessage *message) const
{
    CGError error;
    gchar *debug = nullptr;
    const bool isError = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
    if (isError)
        gst_message_parse_error(message, error.out(), &debug);
    else
        gst_message_parse_warning(message, error.out(), &debug);
    const CGString debugText(debug);
    const char *source = GST_MESSAGE_SRC(message) ? GST_OBJECT_NAME(GST_MESSAGE_SRC(message)) : "?";
    const PlaybackFailure failure =
        FailureOf(error.get() ? error.get()->domain : 0, error.get() ? error.get()->code : 0);
    const QString text =
        QStringLiteral("%1: %2 from %3: %4 (%5; %6)")
            .arg(m_path, isError ? QStringLiteral("error") : QStringLiteral("warning"), QLatin1String(source),
                 QString::fromUtf8(error.message()),
                 QString::fromUtf8(debugText.get() ? debugText.get() : ""), FailureText(failure));
    if (isError)
        qCWarning(lcPlayback).noquote() << text;
    else
        qCInfo(lcPlayback).noquote() << text;
}

bool CMediaGraph::TakeFailure(PlaybackFailure &failure, QString &text)
{
    if (!m_failureText)
        return false;
    failure = m_failure;
    text = *m_failureText;
    m_failureText.reset();
    return true;
}

// A pipeline paused while playing shows the next frame that reaches its sink.
// Normally that is the frame at the position or the one after it, but a
// decoder that skipped frames to catch up (a loaded machine, a high rate)
// can deliver one several frames later. A paused recording's picture is what
// snapshots and reports take for the position, so a frame out of step is
// replaced by the position's own.
void CMediaGraph::KeepPictureInStep(bool wait)
{
    int64_t position = 0;
    int64_t frameMs = -1;
    int64_t frameLengthMs = -1;
    if (!GetPosition(position) || position >= m_durationNs ||
        m_adapter->LatestFrame(0, &frameMs, &frameLengthMs).isNull() || frameMs < 0)
        return;
    const int64_t positionMs = position / GST_MSECOND;
    const int64_t slackMs = frameLengthMs > 0 ? frameLengthMs : 40;
    if (positionMs < frameMs - slackMs || positionMs >= frameMs + 2 * slackMs) {
        if (wait)
            FlushingSeek(position, m_appliedRate);
        else
            StartFlushingSeek(position, m_appliedRate, false);
    }
}

// Stopped is a paused pipeline that keeps its position and shows its picture:
// the next Run needs no new preroll.
int CMediaGraph::Stop()
{
    if (m_state != kRunning && m_state != kPaused)
        return kWrongState;
    m_error.clear();
    if (gst_element_set_state(m_pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return Fail(StateFailure(QStringLiteral("paused")));
    if (!WaitForState(kSettleTimeoutNs, QStringLiteral("the stop")))
        return kFail;
    m_state = kStopped;
    return kOk;
}

int CMediaGraph::FlushingSeek(int64_t ns, double rate)
{
    const int started = StartFlushingSeek(ns, rate, false);
    if (started < 0)
        return started;
    return FinishSeek();
}

int CMediaGraph::StartFlushingSeek(int64_t ns, double rate, bool keyFrame)
{
    m_adapter->ClearEndOfStream();
    DropOtherStreams(false);
    // The flush ends the steps under way, and a step ended so is never
    // reported done.
    m_stepsAsked = m_adapter->StepsDone();
    // A seek to the end shows the last picture: the seek goes to just
    // before the end, to the last frame. The end-of-stream message that
    // follows may come after the seek has settled, so the position is the
    // duration from here on.
    m_soughtToEnd = ns >= m_durationNs;
    if (m_soughtToEnd)
        ns = std::max<int64_t>(0, m_durationNs - kLastFrameLeadNs);
    // A key-frame seek lands on the key frame nearest the position and shows
    // it without decoding the frames from there to the position.
    const auto flags =
        GstSeekFlags(GST_SEEK_FLAG_FLUSH | (keyFrame ? GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_NEAREST
                                                     : GST_SEEK_FLAG_ACCURATE));
    if (!gst_element_seek(m_pipeline.get(), rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, ns,
                          GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE))
        return Fail(QStringLiteral("the pipeline refused a seek to %1 ms").arg(ns / GST_MSECOND));
    m_appliedRate = rate;
    return kOk;
}

int CMediaGraph::FinishSeek()
{
    return WaitForState(kSettleTimeoutNs, QStringLiteral("the picture after a seek")) ? kOk : kFail;
}

bool CMediaGraph::SeekSettled() const
{
    if (!m_pipeline || !m_adapter)
        return true;
    if (m_adapter->HasError() || m_adapter->EndOfStream())
        return true;
    return gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 0) != GST_STATE_CHANGE_ASYNC &&
           m_adapter->StepsDone() >= m_stepsAsked;
}

int CMediaGraph::StartScrub(int64_t ns)
{
    if (!m_pipeline || m_state == kNotBuilt)
        return kWrongState;
    m_error.clear();
    ns = std::clamp<int64_t>(ns, 0, m_durationNs);
    int64_t position = 0;
    const int64_t ahead = m_state == kPaused && GetPosition(position) ? ns - position : -1;
    if (ahead <= 0 || ahead > kStepAheadNs || ns >= m_durationNs - kStepAheadNs)
        return StartFlushingSeek(ns, m_appliedRate, false);
    // The paused sinks of the other streams hold one buffer each; their
    // queues would fill and stop the demuxer before the pictures got there.
    // The seek that ends the scrub brings those streams to the picture.
    DropOtherStreams(true);
    for (ElementRef *renderer : {&m_renderer1, &m_renderer2}) {
        if (*renderer &&
            gst_element_send_event(renderer->get(),
                                   gst_event_new_step(GST_FORMAT_TIME, guint64(ahead), 1.0, TRUE, FALSE)))
            ++m_stepsAsked;
    }
    return kOk;
}

// The buffers of every stream but the pictures are dropped where they enter
// their queues while `drop` is set, and let through again after. Paused, the
// demuxer may already wait on a full queue of such a stream: its limits are
// lifted meanwhile (which wakes it), and nothing more goes in.
void CMediaGraph::DropOtherStreams(bool drop)
{
    if (!drop) {
        for (DroppedStream &d : m_dropped) {
            gst_pad_remove_probe(d.input.get(), d.probe);
            g_object_set(d.queue.get(), "max-size-buffers", d.buffers, "max-size-bytes", d.bytes, nullptr);
        }
        m_dropped.clear();
        return;
    }
    if (!m_dropped.empty())
        return;
    GstIterator *it = gst_bin_iterate_elements(GST_BIN(m_pipeline.get()));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto *element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory *factory = gst_element_get_factory(element);
        const CGString name(gst_element_get_name(element));
        if (factory && g_str_equal(GST_OBJECT_NAME(factory), "queue") &&
            !g_str_equal(name.get(), "front-queue") && !g_str_equal(name.get(), "rear-queue")) {
            DroppedStream d;
            d.queue = ElementRef(element, RefMode::AddRef);
            d.input = PadRef(gst_element_get_static_pad(element, "sink"), RefMode::Adopt);
            d.probe = gst_pad_add_probe(
                d.input.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                [](GstPad *, GstPadProbeInfo *, gpointer) { return GST_PAD_PROBE_DROP; }, nullptr, nullptr);
            g_object_get(element, "max-size-buffers", &d.buffers, "max-size-bytes", &d.bytes, nullptr);
            g_object_set(element, "max-size-buffers", 0u, "max-size-bytes", 0u, nullptr);
            m_dropped.push_back(std::move(d));
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

int CMediaGraph::StartSeek(int64_t ns, bool keyFrame)
{
    if (!m_pipeline || m_state == kNotBuilt)
        return kWrongState;
    m_error.clear();
    return StartFlushingSeek(std::clamp<int64_t>(ns, 0, m_durationNs), m_appliedRate, keyFrame);
}

int CMediaGraph::SetPosition(int64_t ns)
{
    if (!m_pipeline || m_state == kNotBuilt)
        return kWrongState;
    m_error.clear();
    return FlushingSeek(std::clamp<int64_t>(ns, 0, m_durationNs), m_appliedRate);
}

int CMediaGraph::StepBack(double seconds)
{
    if (m_state != kRunning && m_state != kPaused)
        return kWrongState;
    m_error.clear();
    int64_t position = 0;
    if (!GetPosition(position))
        return Fail(QStringLiteral("the position cannot be read"));
    const int64_t target = position - int64_t(seconds * double(GST_SECOND));
    return FlushingSeek(std::max<int64_t>(target, 0), m_appliedRate);
}

int CMediaGraph::StepForward(double seconds)
{
    if (m_state != kRunning && m_state != kPaused)
        return kWrongState;
    m_error.clear();
    int64_t position = 0;
    if (!GetPosition(position))
        return Fail(QStringLiteral("the position cannot be read"));
    const int64_t target = position + int64_t(seconds * double(GST_SECOND));
    return FlushingSeek(std::min(target, m_durationNs), m_appliedRate);
}

bool CMediaGraph::GetPosition(int64_t &ns) const
{
    if (!m_pipeline || m_state == kNotBuilt)
        return false;
    // A pipeline's last position can fall short of the duration; once the
    // stream has ended it is the duration, so that the end can be found. A
    // pipeline that failed while playing (damaged data) moves no more: it has
    // ended too.
    if (m_soughtToEnd || m_adapter->EndOfStream() || m_adapter->HasError()) {
        ns = m_durationNs;
        return true;
    }
    gint64 position = 0;
    if (!gst_element_query_position(m_pipeline.get(), GST_FORMAT_TIME, &position) || position < 0)
        return false;
    ns = std::min<int64_t>(position, m_durationNs);
    return true;
}

void CMediaGraph::ShowPictures()
{
    if (!m_adapter)
        return;
    m_adapter->SetHeld(false);
    m_adapter->Repaint();
}

bool CMediaGraph::AtEnd() const
{
    return m_adapter && (m_adapter->EndOfStream() || m_adapter->HasError());
}

bool CMediaGraph::ChainFrame(int k, int64_t &timeMs, int64_t &lengthMs) const
{
    return m_adapter && !m_adapter->LatestFrame(k, &timeMs, &lengthMs).isNull() && timeMs >= 0;
}

void CMediaGraph::Repaint()
{
    if (m_adapter)
        m_adapter->Repaint();
}

int CMediaGraph::ApplyPictureValue(int stream, int32_t value)
{
    GstElement *balance = stream == 1 ? m_picture1.get() : stream == 2 ? m_picture2.get() : nullptr;
    if (!balance)
        return 0;
    // The value is added to the luma, in 1/255 of its range.
    const double brightness = double(std::clamp(value, -255, 255)) / 255.0;
    g_object_set(balance, "brightness", brightness, nullptr);
    // A paused picture is only redrawn by new data: decode it again.
    if (m_state == kPaused || m_state == kStopped) {
        int64_t position = 0;
        if (GetPosition(position) && position < m_durationNs)
            FlushingSeek(position, m_appliedRate);
    }
    return kOk;
}

int CMediaGraph::GrabFrame(int which, QImage &bitmap) const
{
    if (!m_adapter || (which == 1 && !m_renderer2) || (which != 0 && which != 1))
        return 0;
    // At the recording's own size, whatever size the view shows it at.
    const QImage frame = m_adapter->FullFrame(which);
    if (frame.isNull())
        return 0;
    bitmap = frame;
    return 1;
}

int CMediaGraph::ReadDataLine(char *buffer, int &length, int32_t &mediaTimeMs)
{
    if (!m_reader || !m_reader->IsOpen())
        return CDataTrackReader::kEndOfTrack;
    QByteArray line;
    int timeMs = 0;
    const int result = m_reader->ReadLine(line, timeMs);
    if (result == CDataTrackReader::kLine) {
        const int n = std::max(0, std::min(length, int(line.size())));
        if (n > 0)
            std::copy_n(line.constData(), n, buffer);
        length = n;
        mediaTimeMs = timeMs;
    }
    return result;
}

void CMediaGraph::SetVolume(double volume)
{
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_volumeElement)
        g_object_set(m_volumeElement.get(), "volume", m_volume, nullptr);
}

double CMediaGraph::Volume() const
{
    if (!m_volumeElement)
        return m_volume;
    gdouble volume = 0;
    g_object_get(m_volumeElement.get(), "volume", &volume, nullptr);
    return volume;
}

bool CMediaGraph::HasElement(const char *name) const
{
    if (!m_pipeline)
        return false;
    ElementRef element(gst_bin_get_by_name(GST_BIN(m_pipeline.get()), name), RefMode::Adopt);
    return bool(element);
}

bool CMediaGraph::IsElementLinked(const char *name) const
{
    if (!m_pipeline)
        return false;
    ElementRef element(gst_bin_get_by_name(GST_BIN(m_pipeline.get()), name), RefMode::Adopt);
    if (!element)
        return false;
    bool linked = false;
    gst_element_foreach_pad(
        element.get(),
        [](GstElement *, GstPad *pad, gpointer data) -> gboolean {
            if (gst_pad_is_linked(pad))
                *static_cast<bool *>(data) = true;
            return TRUE;
        },
        &linked);
    return linked;
}

bool CMediaGraph::SinkStats(int stream, uint64_t &rendered, uint64_t &dropped) const
{
    if (!m_adapter || (stream == 0 ? !m_renderer1 : stream == 1 ? !m_renderer2 : true))
        return false;
    rendered = uint64_t(m_adapter->FrameCount(stream));
    dropped = uint64_t(m_adapter->DroppedCount(stream));
    return true;
}

int64_t CMediaGraph::FrameCount(int stream) const
{
    return m_adapter ? m_adapter->FrameCount(stream) : 0;
}

} // namespace playback
