/*
 * Builds one export from a recording: the clips, on request a video with telemetry, and on request
 * an evidence package with stills, route, report, manifest and signature. CExportJob::Run hands
 * the request to a JobRun, whose Run checks it, fixes the times in the outcome, builds everything
 * in a temporary staging folder and renames the result into the output folder last. The steps
 * share state, so their order matters: the request check sets the range and moment that the file
 * names use, and the key, the originals' hashes and the step log must be there before the report
 * and manifest quote them. A step returns false with the first reason in the error, and the
 * staging folder is then dropped with what it holds. Progress callbacks run in thousandths of the
 * whole job and are also the way to cancel.
 */
#include "export/CExportJob.h"

#include "evidence/CSigningKey.h"
#include "evidence/PackageNames.h"
#include "evidence/Sha256Sums.h"
#include "evidence/TimeStamp.h"
#include "export/AvRecording.h"
#include "export/CClipWriter.h"
#include "export/CVideoDecoder.h"
#include "export/CVideoWriter.h"
#include "export/ExportNames.h"
#include "export/JoltFinder.h"

#include "datatrack/CDataTrackCollector.h"
#include "datatrack/CDataTrackReader.h"
#include "drivingdata/CV900Parser.h"
#include "drivingdata/RouteGpx.h"
#include "drivingdata/address/AddressLookup.h"
#include "platform/CSafeOutputFile.h"
#include "platform/InstallPaths.h"
#include "platform/TemporaryFiles.h"
#include "platform/UniqueFd.h"
#include "reports/CReportWorkbook.h"
#include "reports/ReportCells.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sodium.h>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
}

#include <cstdio>
#include <ctime>

namespace exporting
{

namespace
{

using drivingdata::CGps;
using evidence::FileSha256;
using evidence::Sha256SumsLine;

// Moves a file or folder to a name that must not exist yet; never replaces.
bool MoveNoReplace(const QString &from, const QString &to)
{
    // The kernel checks for the target and renames in one step, so a name that appears between a
    // check and this call is still not overwritten. A rename works only within one file system,
    // which is why MakeStaging puts its folder beside or inside the output folder.
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                       QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0;
}

// A new file of the package, on the medium before its name is (file and folder synced).
bool WriteFile(const QString &path, const QByteArray &bytes)
{
    // The detailed reason is dropped here; callers see only false and give their own message
    // through Fail.
    QString ignored;
    return platform::WriteFileSafely(path, bytes, platform::CSafeOutputFile::Existing::Refuse, {}, ignored);
}

// A picture as a JPEG file, through the same safe output as every file.
bool WriteJpegFile(const QString &path, const QImage &image, int quality)
{
    // The picture is encoded in memory first, so a null image or a failed encoding returns false
    // before any file is made.
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, "jpeg");
    writer.setQuality(quality);
    return !image.isNull() && writer.write(image) && WriteFile(path, encoded.data());
}

// What the recording's data track holds, as the player collects it.
struct Recording {
    // Stays 0 when the container gives no length; CheckRequest then takes the requested end as the
    // recording's end.
    std::int64_t durationMs = 0;
    // Stays 0 when no video stream tells its frame rate, and the check for a range shorter than
    // one picture then never refuses.
    std::int64_t pictureMs = 0; // how long one picture of the first video stream lasts
    datatrack::CCollectedTrack track;
    // A fix's tag is its media time in ms from the recording's start; route, report and clock
    // comparison all rely on that.
    drivingdata::CGpsArray fixes;
};

bool ReadRecording(const QString &path, Recording &r, QString &error)
{
    AvInputPtr in = OpenRecording(path, error);
    if (!in)
        return false;
    // An unknown duration is a negative value in FFmpeg, so the test for more than 0 covers it as
    // well as 0. The container counts in microseconds: 60000000 becomes 60000 ms.
    r.durationMs = in->duration > 0 ? av_rescale_q(in->duration, AV_TIME_BASE_Q, AVRational{1, 1000}) : 0;
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVRational rate = in->streams[i]->avg_frame_rate;
        if (in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && rate.num > 0 && rate.den > 0) {
            // The rate is turned round into a length and rounded to the nearest ms: 30000/1001
            // pictures a second gives 1000 * 1001 / 30000, so 33 ms. The first video stream with a
            // known rate decides.
            r.pictureMs = av_rescale(1000, rate.den, rate.num);
            break;
        }
    }
    // The reader opens the file a second time by its path. When that fails the recording is still
    // accepted, with track and fixes left empty: the route then holds no fixes and the clock
    // offset is unknown.
    datatrack::CDataTrackReader reader;
    if (!reader.Open(path))
        return true; // no data track: a clip of pictures and sound
    drivingdata::CV900Parser parser;
    r.track = datatrack::CDataTrackCollector::Collect(parser, reader, r.durationMs, &r.fixes);
    return true;
}

// One picture track of the recording: the file and its index among the file's video tracks.
struct Camera {
    // WriteStills puts this into the file names and also compares it with "front" to decide which
    // picture goes to which side of the report.
    QString name; // "front" or "rear"
    QString file;
    int videoIndex = 0;
};

// The front camera is always the first entry, which WriteVideo relies on when it reads
// m_cameras[0]. A separate rear file gives a second entry with that file's video track 0; without
// one, a recording with two or more video tracks gives a second entry with the same file and track
// 1. Tracks beyond the second are not used.
std::vector<Camera> CamerasOf(const ExportRequest &request)
{
    std::vector<Camera> cameras{{QStringLiteral("front"), request.recording, 0}};
    if (!request.rearFile.isEmpty()) {
        cameras.push_back({QStringLiteral("rear"), request.rearFile, 0});
    } else {
        QString ignored;
        // An input that does not open leaves the count at 0 and the result at the front camera
        // alone. CheckRequest has already opened the same recording and reported its errors, so
        // the text is not kept.
        AvInputPtr in = OpenRecording(request.recording, ignored);
        int videos = 0;
        for (unsigned i = 0; in && i < in->nb_streams; ++i)
            videos += in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        if (videos > 1)
            cameras.push_back({QStringLiteral("rear"), request.recording, 1});
    }
    return cameras;
}

// The recorder's clock against GPS time: the mean of each valid fix's time
// less the recorder's clock at its line (the clock of the file name plus the
// line's media time), in seconds. False when there is no clock or no fix.
bool ClockOffset(const QString &recording, const drivingdata::CGpsArray &fixes, double &offset, int &count)
{
    const QDateTime clock = RecorderClockOf(QFileInfo(recording).fileName());
    // Set before the first return, so the count is 0 whenever there is no clock. The offset is
    // written only on success and otherwise keeps the caller's value.
    count = 0;
    if (!clock.isValid())
        return false;
    double sum = 0;
    for (const CGps &f : fixes) {
        // A fix without a time would enter the mean as a difference of decades, so it is left out
        // and not counted.
        if (!f.valid || f.time <= 0)
            continue;
        // With a file clock of 1000 s, a line at 5000 ms and a GPS time of 1007 s the term is 1007
        // - (1000 + 5) = 2: a positive offset means that the recorder's clock is behind GPS time.
        sum += double(f.time) - (double(clock.toSecsSinceEpoch()) + f.tag / 1000.0);
        ++count;
    }
    if (count == 0)
        return false;
    offset = sum / count;
    return true;
}

// The state of a single run, used once and then thrown away. CheckRequest must come first, since
// it fills the recording, the cameras and the outcome's start, end and moment, from which the
// later steps take their times and file names.
class JobRun
{
public:
    JobRun(const ExportRequest &request, const CExportJob::Progress &progress, ExportOutcome &outcome,
           QString &error)
        : m_request(request), m_progress(progress), m_outcome(outcome), m_error(error)
    {
    }

    bool Run();
    bool Cancelled() const { return m_cancelled; }

private:
    bool Fail(const QString &message)
    {
        // The first reason wins: a callee that was given m_error has already written the precise
        // cause, and the broader message of a caller further up must not replace it. This works
        // because CExportJob::Run clears the error before the run.
        if (m_error.isEmpty())
            m_error = message;
        return false;
    }
    bool Report(int permille, const QString &step)
    {
        // Long steps call this for its return value as much as for the display: false from the
        // caller's callback marks the run as cancelled and must make the step stop. Without a
        // callback the run cannot be cancelled.
        if (m_progress && !m_progress(std::clamp(permille, 0, 1000), step)) {
            m_cancelled = true;
            return Fail(QStringLiteral("cancelled"));
        }
        return true;
    }
    // A stretch of the work: share `from` to `to` of the whole.
    std::function<bool(std::int64_t, std::int64_t)> Stage(int from, int to, const QString &step)
    {
        // The captures are copies, step included, so the callback stays valid after Stage has
        // returned; it still needs this JobRun to be alive. For a stage from 150 to 850 with 30000
        // of 60000 done it reports 150 + 700 * 30000 / 60000 = 500. A total of 0 reports the
        // stage's start.
        return [=, this](std::int64_t done, std::int64_t total) {
            return Report(from + int(total > 0 ? (to - from) * done / total : 0), step);
        };
    }

    // Validates the request and settles the final range, the cameras and the moment; the first two
    // entries of the step log are made here too.
    bool CheckRequest();
    // The recording's files: the front (or one) file, then the rear file.
    QStringList Originals() const
    {
        QStringList files{m_request.recording};
        if (!m_request.rearFile.isEmpty())
            files << m_request.rearFile;
        return files;
    }
    QString VideoFileName() const
    {
        // Depends on the outcome's start and end, so it may be called only after CheckRequest. Run
        // tests this name for being taken and WriteVideo creates the file under it; both must get
        // the same text.
        return QFileInfo(
                   ClipFileName(QFileInfo(m_request.recording).fileName(), m_outcome.startMs, m_outcome.toMs))
                   .completeBaseName() +
               QStringLiteral("_video.mp4");
    }
    bool MakeStaging();
    bool WriteClips(const QString &folder, int from, int to);
    bool WriteVideo(const QString &folder, int from, int to);
    bool WritePackageExtras(const QString &folder);
    bool WriteStills(const QString &folder, QImage &frontMoment, QImage &rearMoment);
    bool WriteReport(const QString &folder, const QImage &front, const QImage &rear);
    bool WriteManifest(const QString &folder);
    bool LoadSigningKey();
    // One entry of the processing log: what was done, when, and its details.
    void LogStep(const QString &step, const QDateTime &started, QJsonObject details = {})
    {
        // These three keys are set last and overwrite entries of the same name in the details;
        // CustodyRows gives them columns of their own. The end time is the time of this call, so
        // it belongs directly after the work it describes.
        details.insert(QStringLiteral("step"), step);
        details.insert(QStringLiteral("started"), started.toString(Qt::ISODateWithMs));
        details.insert(QStringLiteral("ended"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        m_steps.append(details);
    }
    QJsonObject Versions() const;
    QList<QStringList> CustodyRows() const;
    bool SignSums(const QString &folder, const QByteArray &sums);
    bool StampSums(const QString &folder, const QByteArray &sums);
    bool HashOriginals();
    bool MoveIntoPlace(const QStringList &names);

    // The four references belong to the caller of CExportJob::Run and have to outlive this object;
    // results and errors are written straight into them.
    const ExportRequest &m_request;
    const CExportJob::Progress &m_progress;
    ExportOutcome &m_outcome;
    QString &m_error;
    bool m_cancelled = false;

    Recording m_recording;
    std::vector<Camera> m_cameras;
    // The strongest jolt inside the requested range; empty when there is none, and the moment is
    // then the middle of the range.
    std::optional<Jolt> m_jolt;
    // Owns the staging folder and deletes it on destruction, which clears away partial output
    // after a failure or a cancel. It is created late because its place depends on the output
    // folder.
    std::unique_ptr<QTemporaryDir> m_staging;
    QString m_outDir;
    // Read once in MakeStaging and kept, so that the place of the staging folder and the way
    // MoveIntoPlace moves it rest on the same answer.
    bool m_outDirExists = false;
    struct Original {
        QString path;
        qint64 size = 0;
        QDateTime modified;
        QByteArray sha256;
    };
    // Filled by HashOriginals, which must run before the report and the manifest list these
    // entries.
    std::vector<Original> m_originals;
    evidence::CSigningKey m_key;
    QDateTime m_started = QDateTime::currentDateTimeUtc();
    // Grows with each LogStep. The custody sheet and the manifest each take it as it stands when
    // they are written.
    QJsonArray m_steps;
    QString m_videoSettings;
};

bool JobRun::CheckRequest()
{
    if (m_request.recording.isEmpty())
        return Fail(QStringLiteral("no recording given"));
    if (!ReadRecording(m_request.recording, m_recording, m_error))
        return false;
    if (!m_request.rearFile.isEmpty()) {
        QString problem;
        // Opened only to learn early whether the rear file can be read; the input is closed again
        // at once.
        if (!OpenRecording(m_request.rearFile, problem))
            return Fail(problem);
    }
    // With no known duration the requested end stands in, so the range is then limited by the
    // request alone.
    const std::int64_t end = m_recording.durationMs > 0 ? m_recording.durationMs : m_request.toMs;
    if (m_request.fromMs < 0 || m_request.toMs <= m_request.fromMs)
        return Fail(QStringLiteral("the range must run forward from 0 (from %1 s to %2 s)")
                        .arg(SecondsText(m_request.fromMs), SecondsText(m_request.toMs)));
    if (m_request.fromMs >= end)
        return Fail(QStringLiteral("the range starts at %1 s, after the recording's end at %2 s")
                        .arg(SecondsText(m_request.fromMs), SecondsText(end)));
    // An end beyond the recording is shortened, not refused: 0 to 90 s of a 60 s recording becomes
    // 0 to 60 s.
    m_outcome.toMs = std::min(m_request.toMs, end);
    // Measured after the end was shortened. Asking for 59.99 s to 70 s of a 60 s recording leaves
    // 10 ms, which is less than a 33 ms picture, and is refused.
    if (m_outcome.toMs - m_request.fromMs < m_recording.pictureMs)
        return Fail(QStringLiteral("the range from %1 s to %2 s is shorter than one picture (%3 ms); give a "
                                   "longer one")
                        .arg(SecondsText(m_request.fromMs), SecondsText(m_outcome.toMs))
                        .arg(m_recording.pictureMs));
    m_cameras = CamerasOf(m_request);

    QStringList read;
    for (const QString &file : Originals())
        read << QFileInfo(file).fileName();
    LogStep(QStringLiteral("read"), m_started,
            {{QStringLiteral("files"), QJsonArray::fromStringList(read)},
             {QStringLiteral("what"), QStringLiteral("streams, index and data track, read only")}});
    const QDateTime seek = QDateTime::currentDateTimeUtc();
    // Front and rear share one start, so their clips stay aligned. Asked for 10000 ms with key
    // frames at 9500 in the front file and 9000 in the rear, both start at 9000 and the log notes
    // 1000 ms moved.
    m_outcome.startMs = CClipWriter::KeyFrameStart(Originals(), m_request.fromMs, m_error);
    if (m_outcome.startMs < 0)
        return false;
    LogStep(QStringLiteral("key_frame_move"), seek,
            {{QStringLiteral("asked_from_ms"), double(m_request.fromMs)},
             {QStringLiteral("key_frame_ms"), double(m_outcome.startMs)},
             {QStringLiteral("moved_ms"), double(m_request.fromMs - m_outcome.startMs)}});

    // Jolts are looked for in the whole recording and then limited to the range the user asked
    // for, not to the earlier key frame start. The comparison is strict, so of equally strong
    // jolts the first one listed is kept.
    const std::vector<Jolt> jolts = FindJolts(m_recording.track.samples);
    for (const Jolt &j : jolts)
        if (j.timeMs >= m_request.fromMs && j.timeMs <= m_outcome.toMs &&
            (!m_jolt || j.strengthG > m_jolt->strengthG))
            m_jolt = j;
    m_outcome.joltFound = m_jolt.has_value();
    // Without a jolt, a range from 10000 to 20000 ms puts the moment at 15000. The package
    // folder's name, the stills and the report's position all follow from this value.
    m_outcome.momentMs = m_jolt ? m_jolt->timeMs : (m_request.fromMs + m_outcome.toMs) / 2;
    return true;
}

bool JobRun::MakeStaging()
{
    // Cleaning the path also takes off a trailing slash; with one left on, the parent worked out
    // below would be the output folder itself.
    m_outDir = QDir::cleanPath(QFileInfo(m_request.outDir).absoluteFilePath());
    const QFileInfo out(m_outDir);
    m_outDirExists = out.exists();
    if (m_outDirExists && !out.isDir())
        return Fail(QStringLiteral("%1 is no folder").arg(m_request.outDir));
    // The staging folder lies on the same file system as the outputs, so
    // they are moved into place by renaming.
    const QString parent = m_outDirExists ? m_outDir : QFileInfo(m_outDir).absolutePath();
    // At most the last level of the output path may be new. Missing parents are refused rather
    // than created.
    if (!QFileInfo(parent).isDir())
        return Fail(QStringLiteral("the folder %1 does not exist").arg(parent));
    m_staging =
        std::make_unique<QTemporaryDir>(platform::StagingFolderTemplate(parent, QStringLiteral("export")));
    if (!m_staging->isValid())
        return Fail(QStringLiteral("cannot write in %1").arg(parent));
    return true;
}

bool JobRun::WriteClips(const QString &folder, int from, int to)
{
    // One clip a file: a two-track file gives one clip with both pictures.
    const QStringList files = Originals();
    const QDateTime started = QDateTime::currentDateTimeUtc();
    QStringList clips;
    // Each file gets an equal share of the progress range: 0 to 150 with two files runs from 0 to
    // 75 and from 75 to 150.
    const int share = (to - from) / int(files.size());
    for (int k = 0; k < files.size(); ++k) {
        const QString name = ClipFileName(QFileInfo(files[k]).fileName(), m_outcome.startMs, m_outcome.toMs);
        CClipWriter writer;
        const int at = from + k * share;
        if (!writer.Write(files[k], QDir(folder).filePath(name), m_outcome.startMs, m_outcome.toMs,
                          Stage(at, at + share, QStringLiteral("clip")), m_error)) {
            // The writer's false stands for failure and cancel alike, and its own flag tells them
            // apart. An earlier cancel noted by Report is kept.
            m_cancelled = m_cancelled || writer.Cancelled();
            return false;
        }
        clips << name;
    }
    LogStep(
        QStringLiteral("stream_copy"), started,
        {{QStringLiteral("clips"), QJsonArray::fromStringList(clips)},
         {QStringLiteral("what"), QStringLiteral("the recordings' own samples from the key frame, the data "
                                                 "track kept; nothing decoded or encoded")},
         {QStringLiteral("from_ms"), double(m_outcome.startMs)},
         {QStringLiteral("to_ms"), double(m_outcome.toMs)}});
    return true;
}

bool JobRun::WriteVideo(const QString &folder, int from, int to)
{
    VideoRequest v;
    v.front = {m_cameras[0].file, m_cameras[0].videoIndex};
    if (m_cameras.size() > 1)
        v.rear = VideoSource{m_cameras[1].file, m_cameras[1].videoIndex};
    // The video begins at the moved key frame start, not at the requested time, so it covers the
    // same stretch as the clips.
    v.fromMs = m_outcome.startMs;
    v.toMs = m_outcome.toMs;
    v.recorderClock = RecorderClockOf(QFileInfo(m_request.recording).fileName());
    int fixes = 0;
    // The result is not needed here: without a usable clock or fix the request keeps the offset it
    // was created with.
    ClockOffset(m_request.recording, m_recording.fixes, v.gpsMinusRecorderS, fixes);
    v.samples = m_recording.track.samples;
    v.fixes.assign(m_recording.fixes.begin(), m_recording.fixes.end());
    v.speeds = m_recording.track.speeds;
    v.mph = m_request.mph;
    CVideoWriter writer;
    const QDateTime started = QDateTime::currentDateTimeUtc();
    if (!writer.Write(v, QDir(folder).filePath(VideoFileName()), Stage(from, to, QStringLiteral("video")),
                      m_error)) {
        m_cancelled = m_cancelled || writer.Cancelled();
        return false;
    }
    LogStep(
        QStringLiteral("video"), started,
        {{QStringLiteral("file"), VideoFileName()},
         {QStringLiteral("encoder"), writer.Settings()},
         {QStringLiteral("what"), QStringLiteral("decoded and encoded again with the telemetry drawn in; the "
                                                 "clips, not this video, are the recordings' own samples")}});
    return true;
}

bool JobRun::WriteStills(const QString &folder, QImage &frontMoment, QImage &rearMoment)
{
    // The stills lie inside the exported range, as its clips do.
    const std::int64_t end = std::max(m_outcome.startMs, m_outcome.toMs - 1);
    for (const Camera &camera : m_cameras) {
        CVideoDecoder decoder;
        if (!decoder.Open(camera.file, camera.videoIndex, m_error))
            return false;
        for (const std::int64_t offset : {-1000, 0, 1000}) {
            const std::int64_t at =
                std::clamp<std::int64_t>(m_outcome.momentMs + offset, m_outcome.startMs, end);
            // A picture that cannot be decoded may come back null; WriteJpegFile refuses a null
            // image, and the step fails with the camera and the time.
            const QImage still = decoder.FrameAt(at);
            const QString name = QStringLiteral("%1_%2s.jpg").arg(camera.name, SecondsText(at));
            if (!WriteJpegFile(QDir(folder).filePath(name), still, 92))
                return Fail(
                    QStringLiteral("cannot save the %1 picture at %2 s").arg(camera.name, SecondsText(at)));
            // Only the picture at the moment itself goes back to the caller for the report. With
            // one camera rearMoment stays null, which ReportPicture takes as "front alone".
            if (offset == 0)
                (camera.name == QLatin1String("front") ? frontMoment : rearMoment) = still;
        }
    }
    return true;
}

// The report's picture: front and rear side by side at the moment, as the
// main window shows them.
QImage ReportPicture(const QImage &front, const QImage &rear)
{
    if (rear.isNull())
        return front;
    // Both pictures are brought to the greater height and keep their proportions: 1920x1080 beside
    // 1280x720 gives two of 1920x1080 and a result of 3840x1080. A new QImage starts with
    // undefined pixels, but the two pictures cover it completely.
    const int height = std::max(front.height(), rear.height());
    const QImage f = front.scaledToHeight(height, Qt::SmoothTransformation);
    const QImage r = rear.scaledToHeight(height, Qt::SmoothTransformation);
    QImage both(f.width() + r.width(), height, QImage::Format_RGB888);
    QPainter p(&both);
    p.drawImage(0, 0, f);
    p.drawImage(f.width(), 0, r);
    return both;
}

bool JobRun::WriteReport(const QString &folder, const QImage &front, const QImage &rear)
{
    // It lies in the staging folder's root because WriteManifest lists and hashes whatever it
    // finds in the package folder. MoveIntoPlace removes it before the move.
    const QString picture = m_staging->filePath(QStringLiteral("report-picture.jpg")); // outside the package
    if (!WriteJpegFile(picture, ReportPicture(front, rear), 90))
        return Fail(QStringLiteral("cannot save the report's picture"));
    reports::CReportWorkbook book;
    const QString templatePath = m_request.reportTemplate.isEmpty()
                                     ? platform::FindBesideExecutable(QStringLiteral("Report.src"))
                                     : m_request.reportTemplate;
    if (!book.OpenWorkbook(templatePath))
        return Fail(QStringLiteral("cannot read the report template: %1").arg(book.ErrorString()));
    const CGps fix = drivingdata::SampleAt(m_recording.fixes, std::uint32_t(m_outcome.momentMs));
    QString address;
    // The lookup is optional: its failure becomes a warning in the outcome, and the report falls
    // back to the coordinates. Without a valid fix the address stays empty.
    if (!m_request.addressUrl.isEmpty() && !m_recording.fixes.isEmpty()) {
        drivingdata::AddressLookupOptions options;
        options.onFailure = [this](const QString &m) {
            m_outcome.warnings << QStringLiteral("address lookup: ") + m;
        };
        address = drivingdata::LookUpAddress(m_request.addressUrl, fix, options);
    }
    // Without an address the place is still known: the fix's position.
    if (address.isEmpty() && fix.valid)
        address = QStringLiteral("%1, %2")
                      .arg(drivingdata::ToDegrees(double(fix.latitude) * 0.01), 0, 'f', 6)
                      .arg(drivingdata::ToDegrees(double(fix.longitude) * 0.01), 0, 'f', 6);
    reports::FillReportCells(book, std::time(nullptr), fix.time, address);
    // The custody rows are built at this point, so the signer, the original hashes and the steps
    // up to here must be complete. The report's own step is logged after this method and is
    // therefore in the manifest but not in the sheet.
    if (!book.InsertPicture(picture, reports::kReportPictureThreshold) ||
        !book.AddTextSheet(QStringLiteral("Custody"), CustodyRows()) ||
        !book.Save(QDir(folder).filePath(QStringLiteral("report.xlsx"))))
        return Fail(QStringLiteral("cannot write the report: %1").arg(book.ErrorString()));
    return true;
}

bool JobRun::HashOriginals()
{
    // The caller can name other files as the originals; then those are hashed and listed in place
    // of the files the export was read from.
    for (const QString &file : m_request.originals.isEmpty() ? Originals() : m_request.originals) {
        const QFileInfo info(file);
        Original o{info.absoluteFilePath(), info.size(), info.lastModified().toUTC(), {}};
        // The callback repeats the same progress value: it is there so that hashing a large file
        // can be cancelled. An empty result means a cancel or a read failure, and m_cancelled
        // tells which.
        o.sha256 = FileSha256(file, [this] { return Report(870, QStringLiteral("checksums")); });
        if (o.sha256.isEmpty())
            return m_cancelled ? false : Fail(QStringLiteral("cannot read %1").arg(file));
        m_originals.push_back(o);
    }
    return true;
}

QJsonObject FileEntry(const QString &path, const QString &name, const QByteArray &sha256)
{
    // A double holds whole byte counts exactly up to 2^53, far beyond the size of a recording.
    return {{QStringLiteral("name"), name},
            {QStringLiteral("size"), double(QFileInfo(path).size())},
            {QStringLiteral("sha256"), QString::fromLatin1(sha256)}};
}

// Closes the package as a chain: the manifest lists the files' hashes, the sums file covers those
// files and the manifest, and the signature covers the sums. Each link needs the finished bytes of
// the one before, so no listed file may change after it was hashed here.
bool JobRun::WriteManifest(const QString &folder)
{
    QDir dir(folder);
    // Written before the folder is listed, so that the public key is hashed and covered like the
    // other files.
    if (!WriteFile(dir.filePath(evidence::kSignerFile),
                   evidence::CSigningKey::PublicKeyPem(m_key.PublicKey())))
        return Fail(QStringLiteral("cannot write the signer's key"));
    // Taken from the folder rather than from a list kept by the steps, so a file added by a new
    // step is covered without a change here. Hidden files are included for the same reason.
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // The sums cannot contain themselves, the manifest gets its line once its bytes exist, and the
    // originals' list joins the names after it has been written below.
    names.removeAll(QStringLiteral("SHA256SUMS"));
    names.removeAll(QStringLiteral("manifest.json"));
    names.removeAll(QStringLiteral("ORIGINALS.sha256"));

    QJsonObject manifest;
    manifest.insert(QStringLiteral("program"), QStringLiteral("dashplay"));
    manifest.insert(QStringLiteral("version"), QStringLiteral(DASHPLAY_VERSION));
    manifest.insert(QStringLiteral("exported_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    manifest.insert(QStringLiteral("started_at"), m_started.toString(Qt::ISODateWithMs));
    manifest.insert(QStringLiteral("versions"), Versions());
    manifest.insert(QStringLiteral("exported_by"), m_request.exportedBy);
    manifest.insert(QStringLiteral("notes"), m_request.notes);
    // A copy of the log as it is now; a step logged after this line would be missing from the
    // manifest.
    manifest.insert(QStringLiteral("steps"), m_steps);
    // Keeps the requested start beside the one used, so a reader can see why the clip begins
    // earlier than asked.
    manifest.insert(QStringLiteral("range"),
                    QJsonObject{{QStringLiteral("from_ms"), double(m_request.fromMs)},
                                {QStringLiteral("to_ms"), double(m_outcome.toMs)},
                                {QStringLiteral("key_frame_start_ms"), double(m_outcome.startMs)},
                                {QStringLiteral("start_moved"), m_outcome.startMs != m_request.fromMs}});
    QJsonObject moment{{QStringLiteral("time_ms"), double(m_outcome.momentMs)},
                       {QStringLiteral("kind"), m_jolt ? QStringLiteral("jolt") : QStringLiteral("middle")}};
    if (m_jolt)
        moment.insert(QStringLiteral("strength_g"), m_jolt->strengthG);
    manifest.insert(QStringLiteral("moment"), moment);

    QJsonObject clock;
    const QDateTime fileClock = RecorderClockOf(QFileInfo(m_request.recording).fileName());
    clock.insert(QStringLiteral("file_name_clock"),
                 fileClock.isValid() ? QJsonValue(fileClock.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")))
                                     : QJsonValue());
    double offset = 0;
    int fixes = 0;
    const bool known = ClockOffset(m_request.recording, m_recording.fixes, offset, fixes);
    // An unknown offset is written as null, not 0, since 0 would state that the two clocks agree.
    clock.insert(QStringLiteral("gps_minus_recorder_s"), known ? QJsonValue(offset) : QJsonValue());
    clock.insert(QStringLiteral("fixes"), fixes);
    manifest.insert(QStringLiteral("recorder_clock"), clock);

    QJsonArray originals;
    for (const Original &o : m_originals)
        originals.append(QJsonObject{{QStringLiteral("name"), QFileInfo(o.path).fileName()},
                                     {QStringLiteral("size"), double(o.size)},
                                     {QStringLiteral("modified"), o.modified.toString(Qt::ISODateWithMs)},
                                     {QStringLiteral("sha256"), QString::fromLatin1(o.sha256)}});
    manifest.insert(QStringLiteral("originals"), originals);
    manifest.insert(QStringLiteral("signer"),
                    QJsonObject{{QStringLiteral("algorithm"), QStringLiteral("Ed25519")},
                                {QStringLiteral("fingerprint"), m_outcome.signer},
                                {QStringLiteral("public_key"), evidence::kSignerFile}});

    // The originals by their bare names: the receiver checks them with
    // sha256sum -c beside the recordings, and learns nothing of the sender's folders.
    QByteArray originalSums;
    for (const Original &o : m_originals)
        originalSums += Sha256SumsLine(o.sha256, QFileInfo(o.path).fileName());
    if (!WriteFile(dir.filePath(QStringLiteral("ORIGINALS.sha256")), originalSums))
        return Fail(QStringLiteral("cannot write the originals' checksums"));
    names << QStringLiteral("ORIGINALS.sha256");
    names.sort();

    QByteArray sums;
    QJsonArray files;
    for (const QString &name : names) {
        // Hashes what can be read back from the file, not what a step meant to write, so the
        // listed hash describes the file in the folder.
        const QByteArray hash =
            FileSha256(dir.filePath(name), [this] { return Report(950, QStringLiteral("checksums")); });
        if (hash.isEmpty())
            return m_cancelled ? false : Fail(QStringLiteral("cannot read back %1").arg(name));
        files.append(FileEntry(dir.filePath(name), name, hash));
        sums += Sha256SumsLine(hash, name);
    }
    manifest.insert(QStringLiteral("files"), files);
    const QByteArray json = QJsonDocument(manifest).toJson(QJsonDocument::Indented);
    if (!WriteFile(dir.filePath(QStringLiteral("manifest.json")), json))
        return Fail(QStringLiteral("cannot write the manifest"));
    // The manifest cannot hold its own hash, so it appears only in the sums. The hash is taken
    // from the same bytes that were just written.
    sums += Sha256SumsLine(QCryptographicHash::hash(json, QCryptographicHash::Sha256).toHex(),
                           QStringLiteral("manifest.json"));
    if (!WriteFile(dir.filePath(evidence::kSumsFile), sums))
        return Fail(QStringLiteral("cannot write the checksums"));
    return SignSums(folder, sums) && StampSums(folder, sums);
}

// The report's custody sheet: who handed what over, the originals' hashes
// and the steps done to them, as the manifest records them.
QList<QStringList> JobRun::CustodyRows() const
{
    double offset = 0;
    int fixes = 0;
    const bool known = ClockOffset(m_request.recording, m_recording.fixes, offset, fixes);
    QList<QStringList> rows{
        {QStringLiteral("Chain of custody")},
        {QStringLiteral("Exported by"), m_request.exportedBy},
        {QStringLiteral("Notes"), m_request.notes},
        {QStringLiteral("Exported at (UTC)"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)},
        {QStringLiteral("Program"), QStringLiteral("dashplay ") + QStringLiteral(DASHPLAY_VERSION)},
        {QStringLiteral("Signed by (Ed25519 key SHA-256)"), m_outcome.signer},
        {QStringLiteral("Recorder clock against GPS"),
         known ? QStringLiteral("GPS minus recorder: %1 s over %2 fixes").arg(offset, 0, 'f', 3).arg(fixes)
               : QStringLiteral("unknown (no GPS time)")},
        {},
        {QStringLiteral("Original"), QStringLiteral("Size (bytes)"), QStringLiteral("Modified (UTC)"),
         QStringLiteral("SHA-256")}};
    for (const Original &o : m_originals)
        rows.append({QFileInfo(o.path).fileName(), QString::number(o.size),
                     o.modified.toString(Qt::ISODateWithMs), QString::fromLatin1(o.sha256)});
    rows.append(QStringList{});
    rows.append({QStringLiteral("Step"), QStringLiteral("Started (UTC)"), QStringLiteral("Ended (UTC)"),
                 QStringLiteral("Details")});
    for (const QJsonValue &v : m_steps) {
        const QJsonObject step = v.toObject();
        QStringList details;
        // QJsonObject goes through its keys in sorted order, not in the order of insertion. A
        // route step becomes "file: route.gpx; fixes: 42", and arrays such as the clip names are
        // joined with commas.
        for (auto it = step.begin(); it != step.end(); ++it)
            if (it.key() != QLatin1String("step") && it.key() != QLatin1String("started") &&
                it.key() != QLatin1String("ended"))
                details << it.key() + QStringLiteral(": ") +
                               (it->isArray() ? it->toVariant().toStringList().join(QStringLiteral(", "))
                                              : it->toVariant().toString());
        rows.append({step.value(QStringLiteral("step")).toString(),
                     step.value(QStringLiteral("started")).toString(),
                     step.value(QStringLiteral("ended")).toString(), details.join(QStringLiteral("; "))});
    }
    return rows;
}

QJsonObject JobRun::Versions() const
{
    // The three FFmpeg entries are the versions of the headers this was built with; Qt, libsodium
    // and OpenSSL are asked at run time and name the libraries loaded.
    return {{QStringLiteral("dashplay"), QStringLiteral(DASHPLAY_VERSION)},
            {QStringLiteral("libavformat"), QString::fromLatin1(AV_STRINGIFY(LIBAVFORMAT_VERSION))},
            {QStringLiteral("libavcodec"), QString::fromLatin1(AV_STRINGIFY(LIBAVCODEC_VERSION))},
            {QStringLiteral("libavutil"), QString::fromLatin1(AV_STRINGIFY(LIBAVUTIL_VERSION))},
            {QStringLiteral("Qt"), QString::fromLatin1(qVersion())},
            {QStringLiteral("libsodium"), QString::fromLatin1(sodium_version_string())},
            {QStringLiteral("OpenSSL"), QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION))}};
}

bool JobRun::LoadSigningKey()
{
    const QString path =
        m_request.signingKey.isEmpty() ? evidence::CSigningKey::DefaultPath() : m_request.signingKey;
    QString problem;
    // Run calls this before staging and encoding, so an unusable key ends the job before the long
    // work. The fingerprint set below is quoted in the report and the manifest.
    if (!m_key.LoadOrCreate(path, problem))
        return Fail(QStringLiteral("cannot sign the package: ") + problem);
    m_outcome.signer = evidence::CSigningKey::Fingerprint(m_key.PublicKey());
    return true;
}

bool JobRun::SignSums(const QString &folder, const QByteArray &sums)
{
    // Signs the same bytes that were written to the sums file, so a check has to use that file
    // unchanged, line ends included. An empty signature counts as failure.
    const QByteArray signature = m_key.Sign(sums);
    if (signature.isEmpty() || !WriteFile(QDir(folder).filePath(evidence::kSignatureFile), signature))
        return Fail(QStringLiteral("cannot write the signature"));
    return true;
}

// Without an answer from the authority the package is still whole: the
// query stays in it for the user to send later.
bool JobRun::StampSums(const QString &folder, const QByteArray &sums)
{
    // No authority was asked for, which counts as success: the package simply has no time stamp.
    if (m_request.tsaUrl.isEmpty())
        return true;
    if (!Report(970, QStringLiteral("time stamp")))
        return false;
    // The query carries only the SHA-256 of the sums, in binary form, so neither file names nor
    // contents go to the authority.
    const QByteArray query =
        evidence::TimeStampQuery(QCryptographicHash::hash(sums, QCryptographicHash::Sha256));
    if (query.isEmpty())
        return Fail(QStringLiteral("cannot make the time-stamp query"));
    QByteArray reply;
    QString problem;
    const bool answered = evidence::RequestTimeStamp(m_request.tsaUrl, query, reply, problem, [this] {
        return Report(970, QStringLiteral("time stamp"));
    });
    // Tested before the answer, because a cancelled request also comes back unanswered and would
    // otherwise end as a mere warning in a job that goes on.
    if (m_cancelled)
        return false;
    // A reply is kept only when it passes the check against this query. Otherwise the problem
    // text, from the request or from the check, goes into the warning and the query is stored
    // instead.
    if (answered && evidence::CheckTimeStampReply(query, reply, problem)) {
        if (!WriteFile(QDir(folder).filePath(evidence::kStampFile), reply))
            return Fail(QStringLiteral("cannot write the time stamp"));
        m_outcome.stamped = true;
        return true;
    }
    if (!WriteFile(QDir(folder).filePath(evidence::kStampQueryFile), query))
        return Fail(QStringLiteral("cannot write the time-stamp query"));
    m_outcome.warnings << QStringLiteral(
                              "the time stamp is missing (%1); %2 in the package can be sent later")
                              .arg(problem, evidence::kStampQueryFile);
    return true;
}

// The order is fixed by what the later parts use: the stills supply the report's picture, the
// hashes fill its custody sheet, and the manifest comes last because it lists all that the others
// left in the folder.
bool JobRun::WritePackageExtras(const QString &folder)
{
    QDateTime started = QDateTime::currentDateTimeUtc();
    std::vector<CGps> route;
    // The same half-open range as the clips: from 9000 to 20000 a fix at 9000 is taken and one at
    // 20000 is not.
    for (const CGps &f : m_recording.fixes)
        if (f.tag >= m_outcome.startMs && f.tag < m_outcome.toMs)
            route.push_back(f);
    if (!WriteFile(QDir(folder).filePath(QStringLiteral("route.gpx")),
                   RouteGpx(route, QFileInfo(m_request.recording).completeBaseName(),
                            [](const CGps &f) { return double(f.speed); })))
        return Fail(QStringLiteral("cannot write the route"));
    LogStep(QStringLiteral("route"), started,
            {{QStringLiteral("file"), QStringLiteral("route.gpx")},
             {QStringLiteral("fixes"), int(route.size())}});
    if (!Report(860, QStringLiteral("pictures")))
        return false;
    started = QDateTime::currentDateTimeUtc();
    QImage front, rear;
    if (!WriteStills(folder, front, rear))
        return false;
    LogStep(
        QStringLiteral("stills"), started,
        {{QStringLiteral("what"), QStringLiteral("decoded pictures at the moment and a second either side, "
                                                 "JPEG quality 92")}});
    started = QDateTime::currentDateTimeUtc();
    if (!HashOriginals())
        return false;
    LogStep(QStringLiteral("hash_originals"), started, {{QStringLiteral("file"), evidence::kOriginalsFile}});
    started = QDateTime::currentDateTimeUtc();
    if (!Report(880, QStringLiteral("report")) || !WriteReport(folder, front, rear))
        return false;
    LogStep(QStringLiteral("report"), started, {{QStringLiteral("file"), QStringLiteral("report.xlsx")}});
    return WriteManifest(folder);
}

// Puts what was made on the medium before any of it takes its final name:
// every file (the clips, the video and the stills came from writers of
// their own) and the folders that name them.
bool SyncTree(const QString &folder)
{
    bool ok = true;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths{folder};
    while (it.hasNext())
        paths << it.next();
    // The sync stands before "&& ok" so that one failure does not keep the remaining paths from
    // being synced. O_NOFOLLOW makes a symbolic link fail to open, and the whole result is then
    // false.
    for (const QString &path : paths) {
        const platform::UniqueFd fd(
            ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        ok = fd.IsValid() && ::fsync(fd.Get()) == 0 && ok;
    }
    return ok;
}

void SyncFolder(const QString &folder)
{
    // Makes a finished rename durable by syncing the folder that holds the new name. The output is
    // already in place by then, so a failure here is not reported.
    const platform::UniqueFd fd(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsValid())
        ::fsync(fd.Get());
}

bool JobRun::MoveIntoPlace(const QStringList &names)
{
    // Where the staging folder itself becomes the output folder, a file left in its root would be
    // delivered with it.
    QFile::remove(m_staging->filePath(QStringLiteral("report-picture.jpg"))); // not part of the output
    if (!SyncTree(m_staging->path()))
        return Fail(QStringLiteral("cannot write in %1").arg(m_staging->path()));
    if (!m_outDirExists) {
        // The whole staging folder becomes the output folder.
        if (!MoveNoReplace(m_staging->path(), m_outDir))
            return Fail(QStringLiteral("cannot make %1").arg(m_request.outDir));
        // The folder now has its final name and belongs to the user, so the temporary object must
        // no longer clean up.
        m_staging->setAutoRemove(false);
    } else {
        // Names move one by one, so a later one can fail after earlier ones have arrived. Those
        // are moved back into staging and vanish with it, so the user is not left with half an
        // export.
        QStringList moved;
        for (const QString &name : names) {
            if (!MoveNoReplace(m_staging->filePath(name), QDir(m_outDir).filePath(name))) {
                for (const QString &back : moved)
                    MoveNoReplace(QDir(m_outDir).filePath(back), m_staging->filePath(back));
                return Fail(QStringLiteral("%1 already exists").arg(QDir(m_outDir).filePath(name)));
            }
            moved << name;
        }
    }
    // A new output folder is an entry in its parent, while files moved into an existing one are
    // entries in that folder itself; the folder that gained the entry is the one to sync.
    SyncFolder(m_outDirExists ? m_outDir : QFileInfo(m_outDir).path());
    for (const QString &name : names)
        m_outcome.written << QDir(m_outDir).filePath(name);
    return true;
}

bool JobRun::Run()
{
    // The key is loaded only for a package, so plain clips need none. Staging comes last of these
    // checks, and a refused request leaves no folder behind.
    if (!Report(0, QStringLiteral("reading")) || !CheckRequest() ||
        (m_request.package && !LoadSigningKey()) || !MakeStaging())
        return false;
    const QString packageName =
        PackageFolderName(QFileInfo(m_request.recording).fileName(), m_outcome.momentMs);
    QString folder = m_staging->path();
    if (m_request.package) {
        folder = m_staging->filePath(packageName);
        if (!QDir().mkdir(folder))
            return Fail(QStringLiteral("cannot write in %1").arg(m_staging->path()));
    }
    // Nothing is built for names that are taken already (and nothing that
    // appears meanwhile is replaced: the move refuses it).
    QStringList names{packageName};
    if (!m_request.package) {
        names.clear();
        for (const QString &file : Originals())
            names << ClipFileName(QFileInfo(file).fileName(), m_outcome.startMs, m_outcome.toMs);
        if (m_request.video)
            names << VideoFileName();
    }
    for (const QString &name : names)
        if (m_outDirExists && QFileInfo::exists(QDir(m_outDir).filePath(name)))
            return Fail(QStringLiteral("%1 already exists").arg(QDir(m_outDir).filePath(name)));

    // The clips' share of the progress in thousandths: all of it when nothing follows, 700 when
    // only the package parts do, and 150 when a video is encoded after them. The package parts
    // report from 860 on, above the 850 where the video ends.
    const int clipEnd = m_request.video ? 150 : (m_request.package ? 700 : 1000);
    if (!WriteClips(folder, 0, clipEnd))
        return false;
    if (m_request.video && !WriteVideo(folder, clipEnd, m_request.package ? 850 : 1000))
        return false;
    if (m_request.package && !WritePackageExtras(folder))
        return false;
    // The last point at which the caller can cancel; from here the move runs through without
    // asking.
    if (!Report(1000, QStringLiteral("done")))
        return false;
    return MoveIntoPlace(names);
}

} // namespace

bool CExportJob::Run(const ExportRequest &request, const Progress &progress, ExportOutcome &outcome,
                     QString &error)
{
    // Results of an earlier run must not leak into this one, and Fail keeps a text it finds in the
    // error, so both are emptied first.
    outcome = {};
    error.clear();
    JobRun run(request, progress, outcome, error);
    const bool ok = run.Run();
    m_cancelled = run.Cancelled();
    // After a failure no file is named as written, while warnings and times already found stay in
    // the outcome.
    if (!ok)
        outcome.written.clear();
    return ok;
}

} // namespace exporting
