/*
 * Keeps the graph of the open recording and the one prepared to follow it, and passes control and
 * query calls on to the open one. Mode, windows, volume, listener, source option and picture value
 * live in the engine, because a graph is built for one recording and then thrown away; a new graph
 * gets them again from here. A switch needs PrepareNext first: SwitchToNext waits for that graph's
 * preroll, puts it in the open graph's place and only then destroys the old one. Failure codes of
 * the graph are negative and become 0 on the way out.
 */
#include "playback/CMediaEngine.h"

#include "platform/LargeBlocks.h"
#include "playback/CMediaGraph.h"
#include "playback/CStreamProbe.h"
#include "playback/PlaybackLog.h"

#include <gst/gst.h>

#include <algorithm>
#include <mutex>

namespace playback
{

namespace
{

constexpr int64_t kNsPerMs = 1000000;

void InitGStreamer()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Pictures and decoder buffers are large blocks; a closed recording's
        // go back to the system instead of piling up in the heap.
        platform::ReturnLargeBlocksToSystem();
        QString error;
        // The error is not lost by being ignored here: EnsureGStreamer remembers a failed start
        // and gives its text again when a graph is built, so Open reports it.
        CMediaGraph::EnsureGStreamer(error);
    });
}

// Control operations turn a failure code into 0 and report 1 otherwise.
int Report(int result)
{
    return result < 0 ? 0 : 1;
}

} // namespace

CMediaEngine::CMediaEngine()
{
    InitGStreamer();
}

CMediaEngine::~CMediaEngine()
{
    Close();
}

void CMediaEngine::Attach(int mode, IRenderTarget *window1, IRenderTarget *window2)
{
    m_mode = mode;
    m_window1 = window1;
    m_window2 = window2;
    // An existing graph keeps the windows it was made with; new ones take effect with the next
    // graph.
    if (!m_graph)
        m_graph = std::make_unique<CMediaGraph>(m_mode, m_window1, m_window2, m_sourceOption);
}

int CMediaEngine::CheckComponents()
{
    if (!m_graph)
        return -1;
    return CMediaGraph::CheckComponents();
}

int CMediaEngine::Open(const QString &path, const QString &rearPath)
{
    // Checked before Close, so that a refused call leaves the current recording open.
    if (!m_window1 || path.isNull()) {
        m_error =
            m_window1 ? QStringLiteral("no file named") : QStringLiteral("no window to show the pictures in");
        return 0;
    }
    // This drops a prepared next recording too.
    Close();
    m_graph = std::make_unique<CMediaGraph>(m_mode, m_window1, m_window2, m_sourceOption);
    m_graph->SetVolume(m_volumePercent / 100.0);
    m_graph->SetListener(m_listener);
    // A failed build is final only when no rear file was named or the retry fails as well. The
    // retry may have replaced m_graph, so the error text read below is that of the last attempt.
    if (m_graph->Build(path, rearPath) < 0 && !(!rearPath.isEmpty() && RetryWithoutRear(path))) {
        m_error = m_graph->ErrorText();
        m_graph.reset();
        return 0;
    }
    m_error.clear();
    if (m_applyPictureAtOpen) {
        for (int k = 1; k <= m_graph->VideoStreamCount(); ++k)
            m_graph->ApplyPictureValue(k, m_pictureValue);
    }
    return 1;
}

// A rear file that probes well can still fail to preroll (damaged pictures):
// the recording then plays its front, as it would without a rear file.
bool CMediaEngine::RetryWithoutRear(const QString &path)
{
    if (!m_graph->HasRearFile())
        return false;
    // Logged before the next line destroys the failed graph, which holds the error text.
    qCWarning(lcPlayback).noquote() << path << ": played without its rear file:" << m_graph->ErrorText();
    m_graph = std::make_unique<CMediaGraph>(m_mode, m_window1, m_window2, m_sourceOption);
    m_graph->SetVolume(m_volumePercent / 100.0);
    m_graph->SetListener(m_listener);
    return m_graph->Build(path) >= 0;
}

int CMediaEngine::PrepareNext(const QString &path, const QString &rearPath)
{
    DropNext();
    m_nextError.clear();
    if (!m_window1 || path.isEmpty()) {
        m_nextError = QStringLiteral("no file named");
        return 0;
    }
    m_next = std::make_unique<CMediaGraph>(m_mode, m_window1, m_window2, m_sourceOption);
    m_next->SetVolume(m_volumePercent / 100.0);
    m_next->SetListener(m_listener);
    // The last argument holds the pictures back from the windows, which the open graph is still
    // using, until ShowPictures.
    if (m_next->StartBuild(path, rearPath, true) < 0) {
        m_nextError = m_next->ErrorText();
        m_next.reset();
        return 0;
    }
    return 1;
}

void CMediaEngine::DropNext()
{
    m_next.reset();
}

int CMediaEngine::SwitchToNext()
{
    if (!m_next)
        return 0;
    // Reaching the end does not change the graph's state, so a recording that has played out still
    // counts as running and the next one starts by itself.
    const bool running = m_graph && m_graph->GetState() == CMediaGraph::kRunning;
    std::unique_ptr<CMediaGraph> next = std::move(m_next);
    if (next->FinishBuild() < 0) {
        m_error = next->ErrorText();
        Close();
        return 0;
    }
    m_error.clear();
    // The new pictures replace the old at once; the old pipeline goes down
    // after, so nothing black or stale comes between.
    std::unique_ptr<CMediaGraph> old = std::move(m_graph);
    m_graph = std::move(next);
    // Done while the pictures are still held: the value makes a resting graph decode its picture
    // again, so the first one shown already has the right brightness. A graph without a second
    // chain ignores k = 2.
    if (m_applyPictureAtOpen) {
        for (int k = 1; k <= 2; ++k)
            m_graph->ApplyPictureValue(k, m_pictureValue);
    }
    m_graph->ShowPictures();
    if (running)
        m_graph->RequestRun();
    // Destroyed here and not at the end of the scope, so that its buffers are already free when
    // the pages are returned.
    old.reset();
    platform::ReturnFreePagesToSystem();
    return 1;
}

int64_t CMediaEngine::ProbeDurationMs(const QString &path, QString &error)
{
    CStreamProbe::Layout layout;
    if (!CStreamProbe::Probe(path, layout, error))
        return -1;
    if (layout.durationNs <= 0) {
        error = QStringLiteral("the file gives no duration");
        return -1;
    }
    return layout.durationNs / kNsPerMs;
}

int CMediaEngine::Close()
{
    m_next.reset();
    if (!m_graph)
        return 1;
    // The teardown takes the pipeline straight to NULL: a pause first would
    // wait for a picture a damaged stream may never give.
    m_graph.reset();
    // The pipeline's frames and buffers were freed on its streaming threads,
    // into heaps that keep them unless told otherwise.
    platform::ReturnFreePagesToSystem();
    return 1;
}

uint64_t CMediaEngine::GetPositionMs() const
{
    int64_t ns = 0;
    if (!m_graph || !m_graph->GetPosition(ns))
        return 0;
    return uint64_t(ns / kNsPerMs);
}

uint64_t CMediaEngine::GetDurationMs() const
{
    return m_graph ? uint64_t(m_graph->Duration() / kNsPerMs) : 0;
}

int CMediaEngine::GetState() const
{
    return m_graph ? m_graph->GetState() : -1;
}

bool CMediaEngine::ShownFrame(int64_t &timeMs, int64_t &lengthMs) const
{
    return m_graph && m_graph->ShownFrame(timeMs, lengthMs);
}

bool CMediaEngine::ChainProgress(int k, int64_t &frames, int64_t &lengthMs, int64_t &lastFrameEndMs) const
{
    uint64_t rendered = 0, dropped = 0;
    if (!m_graph || !m_graph->SinkStats(k, rendered, dropped))
        return false;
    // A frame at 960 ms lasting 40 ms ends at 1000; with an unknown length (-1) it counts as 0
    // long and the end is 960.
    frames = int64_t(rendered);
    lengthMs = m_graph->ChainLengthMs(k);
    int64_t timeMs = -1, durationMs = -1;
    lastFrameEndMs =
        m_graph->ChainFrame(k, timeMs, durationMs) ? timeMs + std::max<int64_t>(0, durationMs) : -1;
    return true;
}

bool CMediaEngine::TakeFailure(PlaybackFailure &failure, QString &text)
{
    // Taking the failure clears it in the graph, so asking again at once gives false.
    return m_graph && m_graph->TakeFailure(failure, text);
}

bool CMediaEngine::AtEnd() const
{
    return m_graph && m_graph->AtEnd();
}

bool CMediaEngine::HasRearFile() const
{
    return m_graph && m_graph->HasRearFile();
}

int CMediaEngine::GetVideoStreamCount() const
{
    return m_graph ? m_graph->VideoStreamCount() : 0;
}

int CMediaEngine::Play()
{
    return m_graph ? Report(m_graph->Run()) : 1;
}

int CMediaEngine::Pause()
{
    return m_graph ? Report(m_graph->Pause()) : 1;
}

int CMediaEngine::Stop()
{
    return m_graph ? Report(m_graph->Stop()) : 1;
}

int CMediaEngine::SeekMs(int32_t ms)
{
    // Widened before multiplying: 5000 ms is already 5,000,000,000 ns, too much for 32 bits. The
    // graph clamps the result to 0 and the duration.
    return m_graph ? Report(m_graph->SetPosition(int64_t(ms) * kNsPerMs)) : 1;
}

int CMediaEngine::StartSeekMs(int32_t ms, bool keyFrame)
{
    return m_graph ? Report(m_graph->StartSeek(int64_t(ms) * kNsPerMs, keyFrame)) : 1;
}

int CMediaEngine::FinishSeek()
{
    // A graph that Attach made has no pipeline yet to wait on, hence the state check.
    return m_graph && m_graph->GetState() != CMediaGraph::kNotBuilt ? Report(m_graph->FinishSeek()) : 1;
}

int CMediaEngine::StartScrubMs(int32_t ms)
{
    // When paused, a target up to 500 ms ahead is reached by decoding on, as from 2000 to 2300 ms;
    // going back to 1900 ms takes a seek, as does a target near the end.
    return m_graph ? Report(m_graph->StartScrub(int64_t(ms) * kNsPerMs)) : 1;
}

bool CMediaEngine::SeekSettled() const
{
    return !m_graph || m_graph->SeekSettled();
}

int CMediaEngine::StepBack(double seconds)
{
    return m_graph ? Report(m_graph->StepBack(seconds)) : 0;
}

int CMediaEngine::StepForward(double seconds)
{
    return m_graph ? Report(m_graph->StepForward(seconds)) : 0;
}

int CMediaEngine::SetRate(float rate)
{
    if (!m_graph)
        return 0;
    // Read first, because Pause changes the state. The stored rate is applied by the seek Run
    // makes while the pipeline rests.
    const bool wasRunning = m_graph->GetState() == CMediaGraph::kRunning;
    m_graph->Pause();
    m_graph->SetStoredRate(rate);
    if (wasRunning)
        m_graph->Run();
    return 1;
}

int CMediaEngine::RequestPlay()
{
    return m_graph ? Report(m_graph->RequestRun()) : 1;
}

int CMediaEngine::RequestPause()
{
    return m_graph ? Report(m_graph->RequestPause()) : 1;
}

int CMediaEngine::RequestRate(float rate)
{
    // While running, a changed rate costs one flushing seek at the current position; otherwise it
    // is stored for the next run.
    return m_graph ? Report(m_graph->RequestRate(rate)) : 0;
}

void CMediaEngine::SetListener(std::function<void()> listener)
{
    m_listener = std::move(listener);
    if (m_graph)
        m_graph->SetListener(m_listener);
}

void CMediaEngine::Repaint()
{
    if (m_graph)
        m_graph->Repaint();
}

void CMediaEngine::SetSourceOption(uint8_t option)
{
    m_sourceOption = option;
    if (m_graph)
        m_graph->SetSourceOption(option);
}

int CMediaEngine::SetPictureValue(int stream, int32_t value)
{
    if (!m_graph)
        return 1;
    m_pictureValue = value;
    // The graph returns 0 for a stream it does not have, which Report would count as success, so
    // it is turned into -1 first.
    return Report(m_graph->ApplyPictureValue(stream, value) > 0 ? 1 : -1);
}

// These switches configured an outside decoder's private settings; the
// decoders here have no such settings, so they succeed and change nothing.
int CMediaEngine::GrabFrame(int which, QImage &bitmap)
{
    return m_graph ? m_graph->GrabFrame(which, bitmap) : 0;
}

int CMediaEngine::ReadDataLine(char *buffer, int &length, int32_t &mediaTimeMs)
{
    return m_graph ? m_graph->ReadDataLine(buffer, length, mediaTimeMs) : 1;
}

void CMediaEngine::SetVolume(int percent)
{
    // Kept even without a graph, for the next one: 150 is stored as 100 and reaches the graph as
    // 1.0.
    m_volumePercent = std::clamp(percent, 0, 100);
    if (m_graph)
        m_graph->SetVolume(m_volumePercent / 100.0);
}

} // namespace playback
