/*
 * Turns make-sample's arguments into a run of recordings in one folder. The arguments are parsed
 * into SampleRunOptions through the same option table that callers can read for help. SampleRun
 * then loads the drive, works out the start of the run and steps along it, one stretch of
 * o.seconds per recording. For each stretch it plans the data lines first, since the file plans
 * carry them, then writes the front file before the rear one. Failures come back as text in an
 * error string, and the first one ends the run.
 */
#include "SampleRun.h"

#include "SampleRoute.h"

#include "platform/CSafeOutputFile.h"
#include "platform/UserFile.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/log.h>
}

namespace samples
{

namespace
{

// The whole text must be a decimal number from low to high, both included: "10.5", "10s", an empty
// text and a number too big for an int are all refused. value is written only on success, so a
// default held there survives a failure.
bool ParseInt(const QString &text, int low, int high, int &value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    value = v;
    return true;
}

// One of the names of a choice option, as its value.
template <typename T>
bool Choose(const QString &text, std::initializer_list<std::pair<const char *, T>> choices, T &value)
{
    // Names match exactly, case included, so "AAC" does not select "aac". Without a match value
    // stays as it was.
    for (const auto &[name, v] : choices)
        if (text == QLatin1String(name)) {
            value = v;
            return true;
        }
    return false;
}

// Returns an empty text on success, else what was wrong.
QString ParseOptionsInto(const QStringList &args, SampleRunOptions &o)
{
    // Fills o as it goes, so after an error some fields may already hold new values. Valued
    // options that are not given leave their field alone, which is how the defaults of
    // SampleRunOptions take effect; the three flags are assigned on every successful parse.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An option without a value name is registered as a flag; the others require a value. The
    // names looked up further down must match the table's, and a new table entry is accepted here
    // but has no effect until code below reads it.
    for (const SampleOptionInfo &info : SampleRunOptionInfo())
        parser.addOption(info.valueName ? QCommandLineOption(QString::fromLatin1(info.name), QString(),
                                                             QString::fromLatin1(info.valueName))
                                        : QCommandLineOption(QString::fromLatin1(info.name)));
    // QCommandLineParser takes the first entry as the program name and skips it, so a name is put
    // in front of args. parse() reports a problem through errorText(), whereas process() would end
    // the program.
    if (!parser.parse(QStringList{QStringLiteral("make-sample")} + args)) {
        QString problem = parser.errorText();
        // Qt's messages may end in a full stop; ours do not, and callers may append to the text.
        while (problem.endsWith(QLatin1Char('.')))
            problem.chop(1);
        return problem;
    }
    auto has = [&parser](const char *name) { return parser.isSet(QString::fromLatin1(name)); };
    // When an option is repeated, the parser returns its last value.
    auto value = [&parser](const char *name) { return parser.value(QString::fromLatin1(name)); };
    o.pulse = has("pulse");
    o.gps = !has("no-gps");
    if (has("seconds") && !ParseInt(value("seconds"), 1, 3600, o.seconds))
        return QStringLiteral("--seconds takes 1 to 3600");
    if (has("files") && !ParseInt(value("files"), 1, 1000, o.files))
        return QStringLiteral("--files takes 1 to 1000");
    if (has("fps") && !ParseInt(value("fps"), 1, 120, o.fps))
        return QStringLiteral("--fps takes 1 to 120");
    if (has("bitrate") && !ParseInt(value("bitrate"), 50, 200000, o.bitrateKbps))
        return QStringLiteral("--bitrate takes 50 to 200000 (kbit/s)");
    // Kept in seconds here and turned into milliseconds by SampleRun::Write: 2.5 becomes 2500. The
    // C locale makes the point the decimal separator on every computer. The test is written as !(x
    // > 0) so that a NaN is refused too.
    if (has("cut-at")) {
        bool ok = false;
        o.cutAt = QLocale::c().toDouble(value("cut-at"), &ok);
        if (!ok || !(o.cutAt > 0))
            return QStringLiteral("--cut-at takes SECONDS above 0");
    }
    if (has("layout") && !Choose(value("layout"),
                                 {std::pair{"separate", Layout::Separate}, std::pair{"dual", Layout::Dual},
                                  std::pair{"single", Layout::Single}},
                                 o.layout))
        return QStringLiteral("--layout takes separate, dual or single");
    if (has("audio") && !Choose(value("audio"),
                                {std::pair{"aac", AudioKind::Aac}, std::pair{"pcm", AudioKind::Pcm},
                                 std::pair{"none", AudioKind::None}},
                                o.audio))
        return QStringLiteral("--audio takes aac, pcm or none");
    if (has("codec") &&
        !Choose(value("codec"), {std::pair{"h264", VideoCodec::H264}, std::pair{"h265", VideoCodec::H265}},
                o.codec))
        return QStringLiteral("--codec takes h264 or h265");
    if (has("kind") &&
        !Choose(value("kind"),
                {std::pair{"normal", RecordingKind::Normal}, std::pair{"event", RecordingKind::Event},
                 std::pair{"parking", RecordingKind::Parking}},
                o.kind))
        return QStringLiteral("--kind takes normal, event or parking");
    if (has("size")) {
        // At most four digits a side, so the toInt calls below cannot overflow; the range and
        // evenness are checked after them.
        static const QRegularExpression re(QStringLiteral("^(\\d{1,4})x(\\d{1,4})$"));
        const auto m = re.match(value("size"));
        if (!m.hasMatch())
            return QStringLiteral("--size takes WxH");
        o.width = m.captured(1).toInt();
        o.height = m.captured(2).toInt();
        // 4:2:0 pictures need even sizes; the frame code needs room.
        if (o.width < 64 || o.height < 48 || o.width > 4096 || o.height > 4096 || o.width % 2 || o.height % 2)
            return QStringLiteral("--size takes even sizes from 64x48 to 4096x4096");
    }
    if (has("start")) {
        // A text without a zone is read as local time, which is what o.start holds. When the
        // option is absent o.start stays invalid, and SampleRun::Write takes that as a request for
        // the drive's own time.
        o.start = QDateTime::fromString(value("start"), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!o.start.isValid())
            return QStringLiteral("--start takes \"YYYY-MM-DD HH:MM:SS\"");
    }
    if (has("route"))
        o.route = value("route");
    o.replace = has("force");
    const QStringList dirs = parser.positionalArguments();
    if (dirs.size() > 1)
        return QStringLiteral("more than one OUTDIR");
    if (dirs.isEmpty())
        return QStringLiteral("OUTDIR is missing");
    o.outDir = dirs.front();
    // Checked last because --seconds may come after --cut-at or be left at its default: --cut-at
    // 10 fails with the default 10 seconds but passes with --seconds 20. The default of -1 passes
    // as well.
    if (o.cutAt >= o.seconds)
        return QStringLiteral("--cut-at must lie inside the recording (below --seconds)");
    return {};
}

// A GPX track of a day's drive is a few megabytes.
constexpr qint64 kMaxRouteBytes = qint64(256) << 20;

// Reads the whole route into bytes, from stdin when path is "-", otherwise from a regular file.
bool ReadRoute(const QString &path, QByteArray &bytes, QString &error)
{
    QFile file;
    platform::UniqueFd fd;
    if (path != QLatin1String("-")) {
        // A named pipe or a device would never end; only a file is read.
        fd = platform::OpenRegularFile(path, error);
        if (!fd.IsValid())
            return false;
    }
    // DontCloseHandle leaves the descriptor to fd, so QFile must not outlast it in use; fd lives
    // to the end of the function for that reason.
    const bool opened = path == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : file.open(fd.Get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle);
    if (!opened) {
        error = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    // Asking for one byte more than the limit tells a route of exactly 256 MB, which is accepted,
    // from a larger one, without reading the rest of it.
    bytes = file.read(kMaxRouteBytes + 1);
    if (bytes.size() > kMaxRouteBytes) {
        error =
            QStringLiteral("%1 is larger than a route can be (%2 MB)").arg(path).arg(kMaxRouteBytes >> 20);
        return false;
    }
    return true;
}

QChar KindLetter(RecordingKind kind)
{
    // There is no default case, so a compiler can warn when a new RecordingKind is not handled;
    // until then it would be named as normal.
    switch (kind) {
    case RecordingKind::Event:
        return QLatin1Char('E');
    case RecordingKind::Parking:
        return QLatin1Char('P');
    case RecordingKind::Normal:
        break;
    }
    return QLatin1Char('N');
}

// YYYYMMDD_HHMMSS_KC.MP4 from the recorder's clock at the start of the file.
QString RecordingName(const QDateTime &clock, RecordingKind kind, Channel channel)
{
    // The C locale keeps the digits plain ASCII. An event that starts at 12:00:00 on 1 January
    // 2025 gives 20250101_120000_EF.MP4 for the front and 20250101_120000_ER.MP4 for the rear.
    return QLocale::c().toString(clock, QStringLiteral("yyyyMMdd_HHmmss_")) + KindLetter(kind) +
           (channel == Channel::Front ? QLatin1Char('F') : QLatin1Char('R')) + QStringLiteral(".MP4");
}

} // namespace

const std::vector<SampleOptionInfo> &SampleRunOptionInfo()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A null value name marks a flag.
    static const std::vector<SampleOptionInfo> options{
        {"seconds", "N", "Length of each recording, 1 to 3600 s (default 10)."},
        {"files", "N", "Recordings one after the other along the drive, 1 to 1000 (default 1)."},
        {"layout", "KIND", "separate (front and rear file, the default), dual (both in one file) or single."},
        {"codec", "NAME", "h264 (default) or h265."},
        {"audio", "KIND", "aac (default), pcm or none."},
        {"size", "WxH", "Picture size, even, 64x48 to 4096x4096 (default 640x360)."},
        {"fps", "N", "Pictures a second, 1 to 120 (default 30)."},
        {"bitrate", "KBITS", "Constant video bit rate, 50 to 200000 kbit/s (default: constant quality)."},
        {"kind", "KIND", "normal (default), event (a jolt in the middle) or parking."},
        {"start", "TIME",
         "The recorder's clock at the start, \"YYYY-MM-DD HH:MM:SS\" local time "
         "(default: the drive's own time)."},
        {"route", "GPX", "Drive along this GPX track (- for stdin) instead of the built-in drive."},
        {"pulse", nullptr, "The vehicle has a speed-pulse input: pulse lines in the data track."},
        {"no-gps", nullptr, "The GPS receiver has no fix (void sentences)."},
        {"cut-at", "SECONDS", "Power lost this far into the last recording: no index, media cut mid-sample."},
        {"force", nullptr, "Replace recordings of the same name already in OUTDIR."},
    };
    return options;
}

QString ParseSampleRunOptions(const QStringList &args, SampleRunOptions &options)
{
    return ParseOptionsInto(args, options);
}

SampleRun::SampleRun(SampleRunOptions options) : m_options(std::move(options)) {}

bool SampleRun::Write(const std::function<void(const QString &path)> &written, QString &error)
{
    // A copy, because the start time may be filled in below; m_options keeps what the caller gave.
    // The function passed as written must not be empty, as it is called without a check.
    SampleRunOptions o = m_options;
    // This level is process-wide and is not restored afterwards.
    av_log_set_level(AV_LOG_ERROR); // the encoders' statistics are noise here

    SampleRoute route;
    if (o.route.isEmpty()) {
        if (!route.LoadBuiltIn(error))
            return false;
    } else {
        QByteArray gpx;
        // LoadGpx runs only when the read succeeded, so error holds the reason of the step that
        // failed.
        if (!ReadRoute(o.route, gpx, error) || !route.LoadGpx(gpx, error))
            return false;
    }
    // A start given by the user moves only the clock: the first recording still begins at second 0
    // of the drive.
    if (!o.start.isValid()) {
        // The drive's own time, on this computer's clock.
        o.start = route.StartUtc().isValid() ? route.StartUtc().toLocalTime()
                                             : QDateTime(QDate(2025, 1, 1), QTime(12, 0, 0));
    }
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(o.outDir)) {
        error = QStringLiteral("cannot create %1").arg(o.outDir);
        return false;
    }

    SampleRecordingWriter writer;
    for (int k = 0; k < o.files; ++k) {
        DataLinePlan linePlan;
        linePlan.seconds = o.seconds;
        // Recordings follow each other without a gap. With 10-second files, k = 2 starts at second
        // 20 of the drive and 20 seconds after o.start.
        linePlan.routeSecond = qint64(k) * o.seconds;
        linePlan.startUtc = o.start.addSecs(qint64(k) * o.seconds).toUTC();
        linePlan.kind = o.kind;
        linePlan.gps = o.gps;
        linePlan.pulse = o.pulse;

        SampleFilePlan file;
        file.audio = o.audio;
        file.codec = o.codec;
        file.width = o.width;
        file.height = o.height;
        file.fps = o.fps;
        file.seconds = o.seconds;
        file.bitrateKbps = o.bitrateKbps;
        // Taken from the same instant as the data lines, so the file name, the clock in the
        // pictures and the data track agree.
        file.clockStart = linePlan.startUtc.toLocalTime();
        file.lines = MakeDataLines(route, linePlan);
        // The plan is captured by value because linePlan belongs to this pass of the loop and the
        // function is copied into the file plans. The route is captured by reference and outlives
        // them all.
        file.speedKmh = [&route, linePlan](int ms) { return SpeedKmhAt(route, linePlan, ms); };
        // The power is lost during the last recording of the run.
        if (o.cutAt > 0 && k == o.files - 1)
            file.cutAtMs = int(std::lround(o.cutAt * 1000));

        // emplace_back copies file as it stands, so channels must be set before each call. A dual
        // file carries the front letter in its name although it holds both cameras.
        std::vector<std::pair<QString, SampleFilePlan>> outputs;
        switch (o.layout) {
        case Layout::Single:
            file.channels = {Channel::Front};
            outputs.emplace_back(RecordingName(file.clockStart, o.kind, Channel::Front), file);
            break;
        case Layout::Dual:
            file.channels = {Channel::Front, Channel::Rear};
            outputs.emplace_back(RecordingName(file.clockStart, o.kind, Channel::Front), file);
            break;
        case Layout::Separate: {
            file.channels = {Channel::Front};
            outputs.emplace_back(RecordingName(file.clockStart, o.kind, Channel::Front), file);
            // Copied from the front plan, so both files share the data lines, the clock and any
            // power cut; only the camera and the audio differ.
            SampleFilePlan rear = file;
            rear.channels = {Channel::Rear};
            rear.audio = AudioKind::None; // the rear camera has no microphone
            outputs.emplace_back(RecordingName(file.clockStart, o.kind, Channel::Rear), rear);
            break;
        }
        }
        for (const auto &[name, plan] : outputs) {
            const QString path = QDir(o.outDir).filePath(name);
            // Written beside its name and renamed when complete: a folder
            // scanned meanwhile (a benchmark, the player) never lists half a
            // file, and a run that fails leaves none behind. A recording
            // already there is replaced only when asked to.
            platform::CSafeOutputFile out(path,
                                          o.replace ? platform::CSafeOutputFile::Existing::Replace
                                                    : platform::CSafeOutputFile::Existing::Refuse,
                                          {o.route});
            // Opened before the writer starts, so a refused name costs no encoding. Recordings
            // finished earlier in the run stay in the folder when a later one fails.
            if (!out.Open()) {
                error = out.Error();
                if (out.GetRefusal() == platform::CSafeOutputFile::Refusal::Exists)
                    error += QStringLiteral("; give --force to replace it");
                return false;
            }
            if (!writer.Write(out.TemporaryPath(), plan, error)) {
                // The writer works on the temporary path, so the message names the final one,
                // which the user knows.
                error = QStringLiteral("%1: %2").arg(path, error);
                return false;
            }
            if (!out.Commit()) {
                error = out.Error();
                return false;
            }
            // Reported only after Commit, so a caller never hears of a recording that is not yet
            // under its final name.
            written(QDir::toNativeSeparators(path));
        }
    }
    return true;
}

bool MakeSampleRun(const QStringList &args, QStringList &written, QString &error)
{
    SampleRunOptions options;
    error = ParseSampleRunOptions(args, options);
    if (!error.isEmpty())
        return false;
    SampleRun run(options);
    // Paths are appended to written, which is not cleared first. After a failure it still lists
    // the recordings completed before it.
    return run.Write([&written](const QString &path) { written << path; }, error);
}

} // namespace samples
