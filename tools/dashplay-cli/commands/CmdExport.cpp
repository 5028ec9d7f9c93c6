// dashplay-cli export RECORDING --from S --to S OUTDIR [--video] [--package] [--address-url T] [--mph]
//
// Hands over a stretch of a recording: its clip(s) by stream copy with the
// data track, with --video the playable MP4 with the telemetry drawn in, with
// --package the evidence package folder. Prints each path written. The rear
// file is paired by the recorder's naming. Ctrl+C cancels and leaves nothing.

#include "commands/Commands.h"
#include "support/Cli.h"

#include "export/CExportJob.h"
#include "export/ExportNames.h"
#include "export/RearFile.h"

#include <QCommandLineParser>
#include <QLocale>

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <cmath>
#include <csignal>
#include <unistd.h>

namespace cli
{

namespace
{

const char kUsage[] = "usage: dashplay-cli export RECORDING --from SECONDS --to SECONDS OUTDIR [--video] "
                      "[--package] [--address-url TEMPLATE] [--mph]";

std::atomic<bool> g_interrupted{false};

void OnInterrupt(int)
{
    g_interrupted = true;
}

// Seconds in the C locale to ms; false for anything but a finite number >= 0.
bool ReadSeconds(const QString &text, std::int64_t &ms)
{
    bool ok = false;
    const double s = QLocale::c().toDouble(text, &ok);
    if (!ok || !std::isfinite(s) || s < 0 || s > 1e7)
        return false;
    ms = std::llround(s * 1000);
    return true;
}

} // namespace

int cmdExport(const QStringList &args)
{
    QCommandLineParser parser;
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("start, in the recording's seconds"),
                                  QStringLiteral("SECONDS"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("end, in the recording's seconds"),
                                QStringLiteral("SECONDS"));
    const QCommandLineOption video(QStringLiteral("video"),
                                   QStringLiteral("also a playable MP4 with the telemetry"));
    const QCommandLineOption package(QStringLiteral("package"), QStringLiteral("an evidence package folder"));
    const QCommandLineOption address(QStringLiteral("address-url"),
                                     QStringLiteral("the report's reverse-geocoding request"),
                                     QStringLiteral("TEMPLATE"));
    const QCommandLineOption mph(QStringLiteral("mph"), QStringLiteral("the video's speed in mph"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("usage"));
    parser.addOptions({from, to, video, package, address, mph, help});
    parser.addPositionalArgument(QStringLiteral("RECORDING"),
                                 QStringLiteral("the front file or the one file"));
    parser.addPositionalArgument(QStringLiteral("OUTDIR"), QStringLiteral("where the export goes"));
    if (!parser.parse(QStringList{QStringLiteral("export")} + args))
        return fail(parser.errorText() + QLatin1Char('\n') + QLatin1String(kUsage), 2);
    if (parser.isSet(help)) {
        out(QString::fromLatin1(kUsage) + QLatin1Char('\n'));
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    exporting::ExportRequest request;
    if (positional.size() != 2 || !parser.isSet(from) || !parser.isSet(to))
        return fail(QString::fromLatin1(kUsage), 2);
    if (!ReadSeconds(parser.value(from), request.fromMs) || !ReadSeconds(parser.value(to), request.toMs))
        return fail(QStringLiteral("export: --from and --to take seconds (0 or more)"), 2);
    request.recording = positional[0];
    request.rearFile = exporting::RecorderRearFileOf(positional[0]);
    request.outDir = positional[1];
    request.video = parser.isSet(video);
    request.package = parser.isSet(package);
    request.addressUrl = parser.value(address);
    request.mph = parser.isSet(mph);

    // The encoders' and muxers' notes are not this command's output.
    av_log_set_level(AV_LOG_QUIET);
    struct sigaction action {
    };
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    const bool terminal = ::isatty(STDERR_FILENO);
    int shown = -1;
    const auto progress = [&](int permille, const QString &step) {
        if (terminal && permille / 10 != shown) {
            shown = permille / 10;
            std::fprintf(stderr, "\rexport: %s %3d%%\033[K", qPrintable(step), shown);
        }
        return !g_interrupted;
    };

    exporting::CExportJob job;
    exporting::ExportOutcome outcome;
    QString error;
    const bool ok = job.Run(request, progress, outcome, error);
    if (terminal)
        std::fputs("\r\033[K", stderr);
    if (!ok)
        return fail(job.Cancelled() ? QStringLiteral("export: cancelled; nothing was written")
                                    : QStringLiteral("export: ") + error,
                    job.Cancelled() ? 130 : 1);
    for (const QString &warning : outcome.warnings)
        err(QStringLiteral("export: ") + warning);
    if (outcome.startMs != request.fromMs)
        err(QStringLiteral("export: the clip starts at the key frame at %1 s, before %2 s")
                .arg(exporting::SecondsText(outcome.startMs), exporting::SecondsText(request.fromMs)));
    for (const QString &path : outcome.written)
        out(path + QLatin1Char('\n'));
    return 0;
}

} // namespace cli
