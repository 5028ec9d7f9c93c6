#include "SampleRun.h"

#include "SampleRoute.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <utility>

extern "C" {
#include <libavutil/log.h>
}

namespace samples
{

namespace
{

bool ParseInt(const QString &text, int low, int high, int &value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    value = v;
    return true;
}

// Returns an empty text on success, else what was wrong.
QString ParseOptionsInto(const QStringList &args, SampleRunOptions &o)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](QString &v) {
            if (i + 1 >= args.size())
                return false;
            v = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--pulse")) {
            o.pulse = true;
        } else if (a == QLatin1String("--no-gps")) {
            o.gps = false;
        } else if (a == QLatin1String("--seconds")) {
            if (!value(v) || !ParseInt(v, 1, 3600, o.seconds))
                return QStringLiteral("--seconds takes 1 to 3600");
        } else if (a == QLatin1String("--files")) {
            if (!value(v) || !ParseInt(v, 1, 1000, o.files))
                return QStringLiteral("--files takes 1 to 1000");
        } else if (a == QLatin1String("--fps")) {
            if (!value(v) || !ParseInt(v, 1, 120, o.fps))
                return QStringLiteral("--fps takes 1 to 120");
        } else if (a == QLatin1String("--bitrate")) {
            if (!value(v) || !ParseInt(v, 50, 200000, o.bitrateKbps))
                return QStringLiteral("--bitrate takes 50 to 200000 (kbit/s)");
        } else if (a == QLatin1String("--cut-at")) {
            bool ok = false;
            o.cutAt = value(v) ? QLocale::c().toDouble(v, &ok) : -1;
            if (!ok || !(o.cutAt > 0))
                return QStringLiteral("--cut-at takes SECONDS above 0");
        } else if (a == QLatin1String("--layout")) {
            if (!value(v))
                return QStringLiteral("--layout needs a value");
            if (v == QLatin1String("separate"))
                o.layout = Layout::Separate;
            else if (v == QLatin1String("dual"))
                o.layout = Layout::Dual;
            else if (v == QLatin1String("single"))
                o.layout = Layout::Single;
            else
                return QStringLiteral("--layout takes separate, dual or single");
        } else if (a == QLatin1String("--audio")) {
            if (!value(v))
                return QStringLiteral("--audio needs a value");
            if (v == QLatin1String("aac"))
                o.audio = AudioKind::Aac;
            else if (v == QLatin1String("pcm"))
                o.audio = AudioKind::Pcm;
            else if (v == QLatin1String("none"))
                o.audio = AudioKind::None;
            else
                return QStringLiteral("--audio takes aac, pcm or none");
        } else if (a == QLatin1String("--kind")) {
            if (!value(v))
                return QStringLiteral("--kind needs a value");
            if (v == QLatin1String("normal"))
                o.kind = RecordingKind::Normal;
            else if (v == QLatin1String("event"))
                o.kind = RecordingKind::Event;
            else if (v == QLatin1String("parking"))
                o.kind = RecordingKind::Parking;
            else
                return QStringLiteral("--kind takes normal, event or parking");
        } else if (a == QLatin1String("--size")) {
            static const QRegularExpression re(QStringLiteral("^(\\d{1,4})x(\\d{1,4})$"));
            const auto m = value(v) ? re.match(v) : QRegularExpressionMatch();
            if (!m.hasMatch())
                return QStringLiteral("--size takes WxH");
            o.width = m.captured(1).toInt();
            o.height = m.captured(2).toInt();
            // 4:2:0 pictures need even sizes; the frame code needs room.
            if (o.width < 64 || o.height < 48 || o.width > 4096 || o.height > 4096 || o.width % 2 ||
                o.height % 2)
                return QStringLiteral("--size takes even sizes from 64x48 to 4096x4096");
        } else if (a == QLatin1String("--start")) {
            if (!value(v))
                return QStringLiteral("--start needs a value");
            o.start = QDateTime::fromString(v, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!o.start.isValid())
                return QStringLiteral("--start takes \"YYYY-MM-DD HH:MM:SS\"");
        } else if (a == QLatin1String("--route")) {
            if (!value(v))
                return QStringLiteral("--route needs a file");
            o.route = v;
        } else if (a.startsWith(QLatin1String("--"))) {
            return QStringLiteral("unknown option %1").arg(a);
        } else if (o.outDir.isEmpty()) {
            o.outDir = a;
        } else {
            return QStringLiteral("more than one OUTDIR");
        }
    }
    if (o.outDir.isEmpty())
        return QStringLiteral("OUTDIR is missing");
    if (o.cutAt >= o.seconds)
        return QStringLiteral("--cut-at must lie inside the recording (below --seconds)");
    return {};
}

bool ReadRoute(const QString &path, QByteArray &bytes, QString &error)
{
    QFile file;
    const bool opened = path == QLatin1String("-") ? file.open(stdin, QIODevice::ReadOnly)
                                                   : (file.setFileName(path), file.open(QIODevice::ReadOnly));
    if (!opened) {
        error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    bytes = file.readAll();
    return true;
}

QChar KindLetter(RecordingKind kind)
{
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
    return QLocale::c().toString(clock, QStringLiteral("yyyyMMdd_HHmmss_")) + KindLetter(kind) +
           (channel == Channel::Front ? QLatin1Char('F') : QLatin1Char('R')) + QStringLiteral(".MP4");
}

} // namespace

QString ParseSampleRunOptions(const QStringList &args, SampleRunOptions &options)
{
    return ParseOptionsInto(args, options);
}

SampleRun::SampleRun(SampleRunOptions options) : m_options(std::move(options)) {}

bool SampleRun::Write(const std::function<void(const QString &path)> &written, QString &error)
{
    SampleRunOptions o = m_options;
    av_log_set_level(AV_LOG_ERROR); // the encoders' statistics are noise here

    SampleRoute route;
    if (o.route.isEmpty()) {
        if (!route.LoadBuiltIn(error))
            return false;
    } else {
        QByteArray gpx;
        if (!ReadRoute(o.route, gpx, error) || !route.LoadGpx(gpx, error))
            return false;
    }
    if (!o.start.isValid()) {
        // The drive's own time, on this computer's clock.
        o.start = route.StartUtc().isValid() ? route.StartUtc().toLocalTime()
                                             : QDateTime(QDate(2025, 1, 1), QTime(12, 0, 0));
    }
    if (!QDir().mkpath(o.outDir)) {
        error = QStringLiteral("cannot create %1").arg(o.outDir);
        return false;
    }

    SampleRecordingWriter writer;
    for (int k = 0; k < o.files; ++k) {
        DataLinePlan linePlan;
        linePlan.seconds = o.seconds;
        linePlan.routeSecond = qint64(k) * o.seconds;
        linePlan.startUtc = o.start.addSecs(qint64(k) * o.seconds).toUTC();
        linePlan.kind = o.kind;
        linePlan.gps = o.gps;
        linePlan.pulse = o.pulse;

        SampleFilePlan file;
        file.audio = o.audio;
        file.width = o.width;
        file.height = o.height;
        file.fps = o.fps;
        file.seconds = o.seconds;
        file.bitrateKbps = o.bitrateKbps;
        file.clockStart = linePlan.startUtc.toLocalTime();
        file.lines = MakeDataLines(route, linePlan);
        file.speedKmh = [&route, linePlan](int ms) { return SpeedKmhAt(route, linePlan, ms); };
        // The power is lost during the last recording of the run.
        if (o.cutAt > 0 && k == o.files - 1)
            file.cutAtMs = int(std::lround(o.cutAt * 1000));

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
            SampleFilePlan rear = file;
            rear.channels = {Channel::Rear};
            rear.audio = AudioKind::None; // the rear camera has no microphone
            outputs.emplace_back(RecordingName(file.clockStart, o.kind, Channel::Rear), rear);
            break;
        }
        }
        for (const auto &[name, plan] : outputs) {
            const QString path = QDir(o.outDir).filePath(name);
            if (!writer.Write(path, plan, error)) {
                error = QStringLiteral("%1: %2").arg(path, error);
                return false;
            }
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
    return run.Write([&written](const QString &path) { written << path; }, error);
}

} // namespace samples
