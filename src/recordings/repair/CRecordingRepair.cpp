/*
 * Runs the rebuild from end to end: it checks both inputs, opens the output, learns the tracks
 * from the reference, walks the cut file's media for samples, gives them times and writes them
 * out. What the walk finds is tested before a byte is copied, by how much of the media stayed
 * unplaced and by decoding a few pictures. The sample list and the time list run in parallel, so
 * index i means the same sample in both. A step that fails fills report.error and returns early,
 * and the output is committed near the end, once the writer has succeeded.
 */
#include "recordings/repair/CRecordingRepair.h"

#include "recordings/repair/CMdatWalker.h"
#include "recordings/repair/CMp4TopLevel.h"
#include "recordings/repair/CRecordingProfile.h"
#include "recordings/repair/CRecoveredFileWriter.h"
#include "recordings/repair/CSampleTimeline.h"

#include "platform/CSafeOutputFile.h"
#include "platform/UserFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace recordings
{

namespace
{

// A reference of the same recorder leaves only damage and the cut end
// unplaced. Above this share of the media, or this many damaged places
// beyond one in every kGapsPerSamples samples, the cut file's samples are
// not what the reference says they are.
constexpr double kMaxUnplacedShare = 0.2;
constexpr int kFreeGaps = 16;
constexpr int kGapsPerSamples = 50;
// The share of the work the walk takes; writing takes the rest.
constexpr double kWalkShare = 0.5;

QString FormName(SampleForm form)
{
    switch (form) {
    case SampleForm::H264:
        return QStringLiteral("h264");
    case SampleForm::Aac:
        return QStringLiteral("aac");
    case SampleForm::Pcm:
        return QStringLiteral("pcm");
    case SampleForm::DataLines:
        break;
    }
    return QStringLiteral("lines");
}

// Decodes the first key frame of the track with the reference's parameter
// sets: the pictures of another camera or other settings fail there.
bool PicturesDecode(const CRecordingProfile &profile, int track, const QString &path,
                    const std::vector<FoundSample> &samples)
{
    const TrackProfile &t = profile.Tracks()[size_t(track)];
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    platform::AvCodecPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    platform::AvPacketPtr packet(av_packet_alloc());
    platform::AvFramePtr frame(av_frame_alloc());
    if (!decoder || !packet || !frame || avcodec_parameters_to_context(decoder.get(), t.par.get()) < 0)
        return false;
    // Makes the decoder report damaged data as errors instead of hiding it, so that a mismatch
    // shows as a failure and not as a bad picture.
    decoder->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_CRCCHECK;
    // Added to the level of the decoder's messages: an error at 16 becomes 64, past libav's
    // default limit of 32, so a failed trial does not fill the log.
    decoder->log_level_offset = AV_LOG_DEBUG;
    decoder->thread_count = 1;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The first key frame and the pictures after it, a few of them.
    int sent = 0;
    bool started = false;
    for (const FoundSample &s : samples) {
        // Pictures before the first key frame refer to ones that are not there and would fail for
        // that reason alone. For a track stored as P P K P P P the decoder gets K P P.
        if (s.track != track || (!started && !s.key))
            continue;
        started = true;
        if (!file.seek(s.offset))
            return false;
        const QByteArray bytes = file.read(s.size);
        // A short read counts as a failure. av_new_packet adds the zeroed padding that decoders
        // may read beyond the data, which is why the bytes are copied into it.
        if (bytes.size() != s.size || av_new_packet(packet.get(), int(s.size)) < 0)
            return false;
        memcpy(packet->data, bytes.constData(), size_t(s.size));
        packet->flags = s.key ? AV_PKT_FLAG_KEY : 0;
        const int rc = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (rc < 0)
            return false;
        // Emptied until EAGAIN, since a decoder with output still waiting may refuse the next
        // packet. A frame can arrive with a good return code and still carry error flags, so both
        // are tested.
        for (;;) {
            const int r = avcodec_receive_frame(decoder.get(), frame.get());
            if (r == AVERROR(EAGAIN))
                break;
            if (r < 0 || frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
                return false;
            av_frame_unref(frame.get());
        }
        if (++sent == 3)
            break;
    }
    if (!started)
        return true; // no key frame to judge by; the walk's figures decide
    // A null packet starts draining: pictures held back for reordering come out now and pass the
    // same checks as the earlier ones.
    avcodec_send_packet(decoder.get(), nullptr);
    for (;;) {
        const int r = avcodec_receive_frame(decoder.get(), frame.get());
        if (r == AVERROR_EOF || r == AVERROR(EAGAIN))
            return true;
        if (r < 0 || frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT))
            return false;
        av_frame_unref(frame.get());
    }
}

} // namespace

RepairReport CRecordingRepair::Rebuild(const QString &cutPath, const QString &referencePath,
                                       const QString &outPath, const Progress &progress)
{
    RepairReport report;
    const QString cutName = QFileInfo(cutPath).fileName();
    const QString referenceName = QFileInfo(referencePath).fileName();

    // Nothing is read before both inputs are known to be files: a named pipe
    // would block the reader, a device never end.
    const auto notAFile = [](const QString &path) -> std::optional<QString> {
        QString error;
        // Starts as Missing, so a failure that leaves the kind untouched ends in the branch that
        // looks at the message.
        platform::FileKind kind = platform::FileKind::Missing;
        if (platform::OpenRegularFile(path, error, platform::Links::Follow, &kind).IsValid())
            return std::nullopt;
        // The end of the message tells an absent file from an unreadable one, so this depends on
        // the wording OpenRegularFile uses.
        if (kind == platform::FileKind::Missing)
            return error.endsWith(QLatin1String("does not exist")) ? QStringLiteral("does not exist")
                                                                   : QStringLiteral("cannot be read");
        return QStringLiteral("is %1, not a file").arg(platform::KindName(kind));
    };
    if (const auto why = notAFile(cutPath)) {
        report.error = QStringLiteral("%1 %2.").arg(cutName, *why);
        return report;
    }
    if (const auto why = notAFile(referencePath)) {
        report.error =
            QStringLiteral("The reference recording %1 cannot be used: it %2.").arg(referenceName, *why);
        return report;
    }
    // Opened ahead of the learning and the walk, so a refused path is reported without a long
    // wait. Returns between here and Commit leave the output uncommitted.
    platform::CSafeOutputFile output(outPath,
                                     m_output == Output::Replace
                                         ? platform::CSafeOutputFile::Existing::Replace
                                         : platform::CSafeOutputFile::Existing::Refuse,
                                     {cutPath, referencePath});
    if (!output.Open()) {
        report.outputRefused = true;
        report.outputExists = output.GetRefusal() == platform::CSafeOutputFile::Refusal::Exists;
        report.error = QStringLiteral("The rebuilt copy cannot be written: %1.").arg(output.Error());
        return report;
    }

    CMp4TopLevel top;
    top.Read(cutPath);
    switch (top.GetState()) {
    case CMp4TopLevel::State::NotMp4:
        report.error = QStringLiteral("%1 is not a recording.").arg(cutName);
        return report;
    case CMp4TopLevel::State::Complete:
        report.error =
            QStringLiteral("%1 is not cut short: it has its index and plays as it is.").arg(cutName);
        return report;
    case CMp4TopLevel::State::CutShort:
        break;
    }

    CRecordingProfile profile;
    QString why;
    if (!profile.Learn(referencePath, why)) {
        report.error =
            QStringLiteral("The reference recording %1 cannot be used: %2.").arg(referenceName, why);
        return report;
    }
    // Compared when both brands are known; a cut file without one goes on to the later tests. The
    // reference's brand also picks the muxer, so a mismatch would give the copy another flavour
    // than the cut file has.
    if (!top.MajorBrand().isEmpty() && !profile.MajorBrand().isEmpty() &&
        top.MajorBrand() != profile.MajorBrand()) {
        report.error = QStringLiteral("The reference recording %1 was written in another format than %2.")
                           .arg(referenceName, cutName);
        return report;
    }

    CMdatWalker walker(profile);
    if (!walker.Init(why)) {
        report.error =
            QStringLiteral("The reference recording %1 cannot be used: %2.").arg(referenceName, why);
        return report;
    }
    const WalkOutcome walk = walker.Walk(cutPath, top.MediaRanges(), [&](qint64 done, qint64 total) {
        // The walk fills the first half of the progress: 300 done of 1200 gives 0.5 x 0.25 =
        // 0.125. Without a callback the walk simply goes on.
        return !progress || progress(total > 0 ? kWalkShare * double(done) / double(total) : 0);
    });
    // Copied before the checks below, so a cancelled or rejected rebuild still reports these
    // figures.
    report.mediaBytes = walk.mediaBytes;
    report.unplacedBytes = walk.unplacedBytes;
    report.tailBytes = walk.tailBytes;
    report.gaps = walk.gaps;
    if (walk.cancelled) {
        report.cancelled = true;
        report.error = QStringLiteral("The rebuild was cancelled.");
        return report;
    }

    const std::vector<TrackProfile> &tracks = profile.Tracks();
    const int clock = profile.ClockTrack();
    const auto pictures = std::count_if(walk.samples.begin(), walk.samples.end(),
                                        [clock](const FoundSample &s) { return s.track == clock; });
    // The tail comes from the cut and says nothing about the reference, so it is left out of the
    // share: 1000 bytes of media with a tail of 200 and 170 unplaced give 170 / 800 = 0.2125, over
    // the limit. The floor of 1 avoids a division by zero when nothing but a tail was walked.
    const qint64 walked = std::max<qint64>(1, walk.mediaBytes - walk.tailBytes);
    // The gap limit grows with the recording: 1000 samples allow 16 + 1000 / 50 = 36 gaps, and a
    // 37th rejects the reference.
    const bool tooMuchLeft = double(walk.unplacedBytes) / double(walked) > kMaxUnplacedShare ||
                             walk.gaps > kFreeGaps + int(walk.samples.size()) / kGapsPerSamples;
    bool decodes = true;
    // Video tracks are tried one by one with their own parameter sets, since one may fit while
    // another does not. The first failure ends the loop.
    for (size_t t = 0; t < tracks.size() && decodes; ++t)
        if (tracks[t].form == SampleForm::H264)
            decodes = PicturesDecode(profile, int(t), cutPath, walk.samples);
    // Comes before the test for missing pictures: a wrong reference can also leave no picture
    // found, and the message should then name the reference.
    if (tooMuchLeft || !decodes) {
        report.error = QStringLiteral("The reference recording %1 does not match %2: it comes from "
                                      "another camera or was recorded with other settings.")
                           .arg(referenceName, cutName);
        return report;
    }
    if (pictures == 0) {
        report.error = QStringLiteral("%1 was cut before its first whole picture: there is nothing to play.")
                           .arg(cutName);
        return report;
    }

    const std::vector<CSampleTimeline::Time> times = CSampleTimeline().Assign(profile, walk.samples);

    // Writes to the temporary path, so a failure here does not touch outPath. Its progress fills
    // the second half: 256 of 1024 samples give 0.5 + 0.5 x 0.25 = 0.625.
    CRecoveredFileWriter writer;
    if (!writer.Write(
            output.TemporaryPath(), profile, cutPath, walk.samples, times,
            [&](qint64 done, qint64 total) {
                return !progress ||
                       progress(kWalkShare + (1 - kWalkShare) * (total > 0 ? double(done) / total : 1));
            },
            why)) {
        report.cancelled = writer.Cancelled();
        report.error =
            writer.Cancelled()
                ? QStringLiteral("The rebuild was cancelled.")
                : QStringLiteral("The rebuilt copy of %1 cannot be written: %2.").arg(cutName, why);
        return report;
    }

    for (size_t t = 0; t < tracks.size(); ++t) {
        RepairedTrack r;
        r.kind = QString::fromLatin1(tracks[t].name);
        r.codec = FormName(tracks[t].form);
        int64_t first = INT64_MAX, end = INT64_MIN;
        for (size_t i = 0; i < walk.samples.size(); ++i) {
            // The writer skips samples by the same keep flag, so these figures describe what the
            // copy holds.
            if (walk.samples[i].track != int(t) || !times[i].keep)
                continue;
            ++r.samples;
            r.bytes += walk.samples[i].size;
            first = std::min(first, times[i].dts);
            end = std::max(end, times[i].dts + times[i].duration);
        }
        // Without samples, first and end still hold their extreme start values and subtracting
        // them would overflow, so seconds stays 0. The span includes gaps: 0 to 90000 at 1/30000
        // is 3 seconds, whatever is lost between.
        if (r.samples > 0)
            r.seconds = double(end - first) * av_q2d(tracks[t].timeBase);
        report.tracks.push_back(r);
    }
    // The last step that can fail, so ok is set after it.
    if (!output.Commit()) {
        report.error =
            QStringLiteral("The rebuilt copy of %1 cannot be written: %2.").arg(cutName, output.Error());
        return report;
    }
    // The answer is ignored, as the copy is already in place and can no longer be cancelled.
    if (progress)
        progress(1.0);
    report.ok = true;
    return report;
}

} // namespace recordings
