/*
 * Exports a time range that may run over several consecutive recordings as if they were one. The
 * range is first split into parts, one for each recording from the first up to the range's end.
 * With fewer than two parts the request goes to CExportJob unchanged; otherwise the parts are
 * joined, camera by camera, into temporary files that a single CExportJob then reads. Where the
 * tracks do not allow a join, loose clips are exported one recording at a time.
 */
#include "export/CJoinedExport.h"

#include "export/AvRecording.h"
#include "export/CClipWriter.h"
#include "export/RearFile.h"

#include "platform/TemporaryFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace exporting
{

namespace
{

// The stretch of one recording that the range touches, in its own times.
struct Part {
    QString front;
    QString rear;
    // Clamped to 0..durationMs; both ends are equal when the range starts after this recording.
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    std::int64_t durationMs = 0;
};

// The recording whole, then each following one as far as the range reaches.
std::vector<Part> PartsOf(const ExportRequest &request, const QStringList &following)
{
    // base is where the current recording starts, counted from the start of the first. With
    // recordings of 60000 ms and a range of 50000 to 70000, the first part gets 50000 to 60000 and
    // the second 0 to 10000; the third is not opened, as its base of 120000 is past the end.
    std::vector<Part> parts;
    std::int64_t base = 0;
    const auto add = [&](const QString &front, const QString &rear) {
        const std::int64_t duration = RecordingDurationMs(front);
        if (duration <= 0)
            return false; // a file that gives no duration ends the range
        parts.push_back({front, rear, std::clamp(request.fromMs - base, std::int64_t(0), duration),
                         std::clamp(request.toMs - base, std::int64_t(0), duration), duration});
        base += duration;
        return true;
    };
    if (!add(request.recording, request.rearFile))
        return parts;
    for (const QString &front : following)
        if (base >= request.toMs || !add(front, RecorderRearFileOf(front)))
            break;
    return parts;
}

// Whether the parts' files of each camera can be joined; why not otherwise.
bool Joinable(const std::vector<Part> &parts, QString &why)
{
    QStringList fronts, rears;
    for (const Part &p : parts) {
        fronts << p.front;
        if (!p.rear.isEmpty())
            rears << p.rear;
    }
    // Rear files must exist for all parts or for none: a gap would shift the later rear pictures
    // against the front ones.
    if (!rears.isEmpty() && rears.size() != fronts.size()) {
        why = QStringLiteral("not every recording of the range has a rear file");
        return false;
    }
    return CClipWriter::SameTracks(fronts, why) && (rears.isEmpty() || CClipWriter::SameTracks(rears, why));
}

// Progress of a stretch of the work: share from to to of the whole.
CExportJob::Progress Share(const CExportJob::Progress &progress, int from, int to)
{
    // Captures by copy, so the result may outlive this call. Without a callback it answers true,
    // which means carry on. For 300 to 1000, a step at 500 reports 650.
    return [=](int permille, const QString &step) {
        return !progress || progress(from + (to - from) * permille / 1000, step);
    };
}

// One export a part, each of its own recording's range.
bool RunEachPart(const std::vector<Part> &parts, const ExportRequest &request,
                 const CExportJob::Progress &progress, ExportOutcome &outcome, QString &error,
                 const QString &why, bool &cancelled)
{
    ExportOutcome all;
    all.warnings << QStringLiteral("%1: one clip a recording").arg(why);
    for (size_t k = 0; k < parts.size(); ++k) {
        const Part &p = parts[k];
        // Recordings that lie wholly before the range are among the parts too, and have nothing to
        // export.
        if (p.toMs <= p.fromMs)
            continue;
        ExportRequest one = request;
        one.recording = p.front;
        one.rearFile = p.rear;
        one.fromMs = p.fromMs;
        one.toMs = p.toMs;
        ExportOutcome part;
        CExportJob job;
        const int from = int(1000 * k / parts.size()), to = int(1000 * (k + 1) / parts.size());
        if (!job.Run(one, Share(progress, from, to), part, error)) {
            cancelled = job.Cancelled();
            return false;
        }
        if (all.written.isEmpty())
            all.startMs = part.startMs;
        all.written << part.written;
        all.warnings << part.warnings;
    }
    all.toMs = request.toMs;
    outcome = all;
    return true;
}

} // namespace

// Gives 0 for a file that cannot be opened or states no duration, which PartsOf takes as the end
// of the chain.
std::int64_t RecordingDurationMs(const QString &path)
{
    QString ignored;
    const AvInputPtr in = OpenRecording(path, ignored);
    return in && in->duration > 0 ? av_rescale_q(in->duration, AV_TIME_BASE_Q, AVRational{1, 1000}) : 0;
}

bool CJoinedExport::Run(const ExportRequest &request, const QStringList &following,
                        const CExportJob::Progress &progress, ExportOutcome &outcome, QString &error)
{
    m_cancelled = false;
    CExportJob job;
    // Its argument is evaluated first, so the job has already run when its cancel state is read
    // here.
    const auto finish = [&](bool ok) {
        m_cancelled = m_cancelled || job.Cancelled();
        return ok;
    };
    const std::vector<Part> parts = PartsOf(request, following);
    if (parts.size() < 2)
        return finish(job.Run(request, progress, outcome, error));

    QString why;
    if (!Joinable(parts, why)) {
        if (request.video || request.package) {
            error = QStringLiteral("the range runs across recordings that cannot be joined (%1)").arg(why);
            return false;
        }
        return finish(RunEachPart(parts, request, progress, outcome, error, why, m_cancelled));
    }

    // The joined recording lies on the output's file system, for its size.
    const QString outDir = QDir::cleanPath(QFileInfo(request.outDir).absoluteFilePath());
    const QString parent = QFileInfo(outDir).isDir() ? outDir : QFileInfo(outDir).absolutePath();
    // Deleted with its content when this object goes out of scope, on early returns too, so it has
    // to live until the final job has finished reading.
    QTemporaryDir joined(platform::StagingFolderTemplate(parent, QStringLiteral("join")));
    if (!joined.isValid()) {
        error = QStringLiteral("cannot write in %1").arg(parent);
        return false;
    }
    // fromMs and toMs stay as they are, because the joined file also begins at the first
    // recording's start.
    ExportRequest whole = request;
    whole.recording = joined.filePath(QFileInfo(request.recording).fileName());
    whole.rearFile =
        request.rearFile.isEmpty() ? QString() : joined.filePath(QFileInfo(request.rearFile).fileName());
    // The joined files are only temporary, so the originals named are the files they were made
    // from.
    whole.originals.clear();
    for (const Part &p : parts)
        whole.originals << p.front << (p.rear.isEmpty() ? QStringList() : QStringList{p.rear});
    const struct {
        QString out;
        bool rear;
    } cameras[] = {{whole.recording, false}, {whole.rearFile, true}};
    for (const auto &camera : cameras) {
        if (camera.out.isEmpty())
            continue;
        // Each piece starts at 0 and all but the last run in full, which keeps the range's times
        // valid; the last stops where the range does.
        std::vector<CClipWriter::Part> pieces;
        for (size_t k = 0; k < parts.size(); ++k)
            pieces.push_back({camera.rear ? parts[k].rear : parts[k].front, 0,
                              k + 1 < parts.size() ? parts[k].durationMs : parts[k].toMs});
        CClipWriter writer;
        // The front join takes 0 to 150 of the progress, the rear 150 to 300 and the export the
        // rest.
        const int at = camera.rear ? 150 : 0;
        const auto step = Share(progress, at, at + 150);
        if (!writer.WriteJoined(
                pieces, camera.out,
                [&step](std::int64_t done, std::int64_t total) {
                    return step(int(total > 0 ? 1000 * done / total : 0), QStringLiteral("joining"));
                },
                error)) {
            m_cancelled = writer.Cancelled();
            return false;
        }
    }
    return finish(job.Run(whole, Share(progress, 300, 1000), outcome, error));
}

} // namespace exporting
