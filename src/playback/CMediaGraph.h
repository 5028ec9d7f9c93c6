#pragma once

#include "playback/GstRef.h"
#include "playback/PlaybackFailure.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace datatrack
{
class CDataTrackReader;
}

namespace playback
{

using datatrack::CDataTrackReader;
class CGraphAdapter;
class IRenderTarget;

// The pipeline built for one recording: its front file and, when there is
// one, its rear file, each read by a demuxer of its own (a branch a file),
// the picture chains of the front and the rear and the sound chain behind
// them, all on the pipeline's one clock, so that one seek, one pause and one
// state change reach every sink; its playback state, rate and cached
// duration (the front file's).
//
// Every call comes from the thread that created the graph (the UI thread);
// the pipeline's streaming threads only reach the graph through its adapter
// and the demuxer's pad-added handler. Times are in nanoseconds here.
class CMediaGraph
{
public:
    // Result codes of the operations that can fail; negative is failure.
    static constexpr int kOk = 1;
    static constexpr int kFail = static_cast<int>(0x80004005u);       // any failure
    static constexpr int kWrongState = static_cast<int>(0x80040227u); // not allowed in this state

    // Graph states.
    enum State : int {
        kRunning = 0,
        kPaused = 1,
        kStopped = 2, // prerolled: the picture at the position is shown
        kNotBuilt = 3,
    };

    // Names of the elements in the pipeline, by the role they play. The
    // first picture chain is the front's, the second the rear's (the rear
    // file's, or the front file's second picture without one).
    static constexpr const char *kFrontDemuxerName = "front-demuxer";
    static constexpr const char *kRearDemuxerName = "rear-demuxer";
    static constexpr const char *kFrontDecoderName = "front-decoder";
    static constexpr const char *kRearDecoderName = "rear-decoder";
    static constexpr const char *kFrontConverterName = "front-converter";
    static constexpr const char *kRearConverterName = "rear-converter";
    static constexpr const char *kFrontPictureName = "front-picture";
    static constexpr const char *kRearPictureName = "rear-picture";
    static constexpr const char *kFrontSinkName = "front-sink";
    static constexpr const char *kRearSinkName = "rear-sink";
    static constexpr const char *kSoundDecoderName = "sound-decoder";
    static constexpr const char *kSoundSinkName = "sound-sink";
    static constexpr const char *kVolumeName = "sound-volume";

    // Targets are borrowed (window2 may be null); mode is 1 or 2.
    CMediaGraph(int mode, IRenderTarget *window1, IRenderTarget *window2, uint8_t sourceOption);
    ~CMediaGraph();
    CMediaGraph(const CMediaGraph &) = delete;
    CMediaGraph &operator=(const CMediaGraph &) = delete;

    // Starts GStreamer once per process. False, with the reason, when it
    // cannot start; every later call gives the same answer.
    static bool EnsureGStreamer(QString &error);

    // 1, or -1 (GStreamer, demuxer/reader), -2 (H.264 decoder), -3 (AAC decoder), -4
    // (videobalance) for the first component that cannot be created.
    static int CheckComponents();

    // Builds the pipeline for the front file and, when rearPath is not
    // empty, its rear file, and prerolls it (bounded in time). A rear file
    // the probe turns away is left out (logged); in two windows without a
    // rear file the front file's second picture goes to the rear chain. kOk,
    // or a negative code; the caller tears a failed graph down.
    int Build(const QString &path, const QString &rearPath = QString());
    // Build in two halves, so that a recording can preroll while another
    // plays: the start returns once the pipeline was asked to preroll
    // (holdPictures: its pictures are kept from the views until
    // ShowPictures); PrerollEnded tells without waiting whether the first
    // pictures came (or the pipeline failed); FinishBuild waits (bounded)
    // and gives Build's result.
    int StartBuild(const QString &path, const QString &rearPath, bool holdPictures);
    bool PrerollEnded() const;
    int FinishBuild();
    // Hands the pictures kept since StartBuild to the views, and every one
    // after.
    void ShowPictures();
    // How long the file of picture chain k (0 front, 1 rear) lasts, in ms.
    int64_t ChainLengthMs(int k) const
    {
        return k == 1 ? m_rearLengthNs / GST_MSECOND : m_durationNs / GST_MSECOND;
    }
    // The first error the pipeline posted while it was open, its kind and
    // its words, once; false when there was none or it was taken.
    bool TakeFailure(PlaybackFailure &failure, QString &text);
    // The end of stream came, or an error stopped the pipeline.
    bool AtEnd() const;
    // Whether the rear file plays in this graph.
    bool HasRearFile() const { return m_rearUsed; }
    // Takes the pipeline down to NULL and releases every element; state := 2.
    void Teardown();

    // Asked of the pipeline and returning at once: the change ends on the
    // streaming threads and is told on the bus, read on the event loop
    // (SeekSettled then tells, and the listener is called). A pause from
    // playing puts the picture back on the position when a late frame was
    // caught (as Pause does), once the sinks have stopped. RequestRate
    // stores the rate and, while running, applies it by a flushing seek.
    int RequestRun();
    int RequestPause();
    int RequestRate(float rate);
    // Called on the UI thread after every bus message the graph reads (a
    // state change or seek ended, a step done, the end, an error, a
    // warning): look at the graph again. It must not destroy the graph.
    void SetListener(std::function<void()> listener) { m_listener = std::move(listener); }

    // A state change that fails or does not settle in time reports a
    // failure and leaves the state as it was.
    int Run();
    int Pause();
    int Stop();
    // Accurate absolute seek, clamped to 0 and the duration; waits (bounded)
    // until the picture at the new position is shown.
    int SetPosition(int64_t ns);
    // A seek in two halves, so that several graphs move at once: the start
    // returns at once (a key-frame seek shows the nearest key frame, fast,
    // for following a dragged slider; otherwise accurate), FinishSeek waits
    // (bounded) for the picture. SeekSettled tells without waiting whether
    // the picture has come (or the seek failed).
    int StartSeek(int64_t ns, bool keyFrame);
    int FinishSeek();
    bool SeekSettled() const;
    // Follows a dragged slider without waiting: while paused, a position a
    // little ahead of the picture is reached by decoding on from it (a step
    // of the picture sinks); any other by an accurate seek. SeekSettled
    // tells when the picture has come. A seek (a SetPosition) afterwards
    // puts every stream back on one position.
    int StartScrub(int64_t ns);
    int StepBack(double seconds);
    int StepForward(double seconds);

    // False when the position cannot be read. After the end of the stream the
    // position is the duration.
    bool GetPosition(int64_t &ns) const;
    int64_t Duration() const { return m_durationNs; }
    int GetState() const { return m_state; }
    // Video streams of the front file (1 or 2).
    int VideoStreamCount() const { return m_videoStreamCount; }
    float Rate() const { return m_rate; }
    void SetStoredRate(float rate) { m_rate = rate; }
    uint8_t SourceOption() const { return m_sourceOption; }
    void SetSourceOption(uint8_t option) { m_sourceOption = option; }
    const QString &FilePath() const { return m_path; }
    // Why the last operation that failed failed, in the words of the library
    // that refused (the probe, GStreamer, libavformat); empty after success.
    const QString &ErrorText() const { return m_error; }

    void Repaint();
    // The stream time and length (-1 unknown) in ms of the front picture
    // shown last; false without one.
    bool ShownFrame(int64_t &timeMs, int64_t &lengthMs) const { return ChainFrame(0, timeMs, lengthMs); }
    bool ChainFrame(int k, int64_t &timeMs, int64_t &lengthMs) const;
    // Brightness -255..255 of stream 1 or 2; 0 without a picture filter for it.
    int ApplyPictureValue(int stream, int32_t value);
    // Copy of the latest frame of stream which (0 or 1); 1, or 0 when none.
    int GrabFrame(int which, QImage &bitmap) const;
    int ReadDataLine(char *buffer, int &length, int32_t &mediaTimeMs);
    // Linear amplitude, 0 to 1.
    void SetVolume(double volume);
    // The volume element's setting; the stored value without one.
    double Volume() const;

    // Inspection, for tests and benchmarks.
    bool HasElement(const char *name) const;
    bool IsElementLinked(const char *name) const;
    // Frames that reached the video sink of a stream (0 or 1).
    int64_t FrameCount(int stream) const;
    // Frames the video sink of a stream (0 or 1) rendered and dropped as late.
    bool SinkStats(int stream, uint64_t &rendered, uint64_t &dropped) const;
    // The applied playback rate of the pipeline.
    double AppliedRate() const { return m_appliedRate; }

private:
    struct PadRouting; // shared with the demuxer's pad-added handler

    ElementRef AddElement(const char *factory, const char *name);
    ElementRef MakeAudioSink();
    bool WaitForState(int64_t timeoutNs, const QString &what, GstState *reached = nullptr);
    QString StateFailure(const QString &asked) const;
    // Notes the reason (the first one since the operation began), logs it
    // and returns kFail.
    int Fail(const QString &why);
    int FlushingSeek(int64_t ns, double rate);
    int StartFlushingSeek(int64_t ns, double rate, bool keyFrame);
    void DropOtherStreams(bool drop);
    void KeepPictureInStep(bool wait);
    int SeekBeforeRun(bool wait);
    void CheckPictureOnce();
    void OnBusMessage(GstMessage *message);
    void LogBusMessage(GstMessage *message) const;
    static void OnPadAdded(GstElement *demuxer, GstPad *pad, gpointer routing);
    bool LinkFailed() const;
    // A filesrc ! demuxer branch for a file, its pads routed by routing.
    ElementRef AddFileBranch(const QString &path, const QString &demuxer, const char *demuxerName,
                             PadRouting *routing);

    int m_mode;
    IRenderTarget *m_window1; // borrowed
    IRenderTarget *m_window2; // borrowed
    uint8_t m_sourceOption;
    QString m_path;
    QString m_error;
    float m_rate = 1.0f;
    double m_appliedRate = 1.0; // rate the pipeline plays at
    int64_t m_durationNs = 0;
    int64_t m_probedDurationNs = 0; // from the front file's header
    int64_t m_rearLengthNs = 0;     // of the rear chain's file
    bool m_soughtToEnd = false;     // the last flushing seek went to the duration
    int m_state = kNotBuilt;
    int m_videoStreamCount = 0;
    double m_volume = 1.0;

    std::unique_ptr<CGraphAdapter> m_adapter;
    std::unique_ptr<CDataTrackReader> m_reader;          // null when the file has no data track
    std::vector<std::unique_ptr<PadRouting>> m_routings; // one a demuxer
    bool m_rearUsed = false;
    ElementRef m_pipeline;
    ElementRef m_source; // the front file's demuxer
    ElementRef m_decoder1, m_decoder2;
    ElementRef m_audioDecoder;
    ElementRef m_audioRenderer;
    ElementRef m_converter1, m_converter2;
    ElementRef m_picture1, m_picture2;
    ElementRef m_renderer1, m_renderer2;
    ElementRef m_volumeElement;
    // How many steps the adapter will have seen done once the picture sinks
    // have done every step asked of them (a flush ends those under way), and
    // the queues of the other streams whose buffers are dropped meanwhile,
    // with their limits.
    struct DroppedStream {
        ElementRef queue;
        PadRef input;
        gulong probe = 0;
        guint buffers = 0;
        guint bytes = 0;
    };
    int64_t m_stepsAsked = 0;
    bool m_checkPicture = false;
    bool m_failureNoted = false;
    PlaybackFailure m_failure = PlaybackFailure::FileDamaged;
    std::optional<QString> m_failureText; // a pause from playing waits for its picture to be checked
    std::function<void()> m_listener;
    std::vector<DroppedStream> m_dropped;
};

} // namespace playback
