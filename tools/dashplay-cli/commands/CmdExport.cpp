// dashplay-cli export RECORDING --from S --to S OUTDIR [--video] [--package] [--address-url T] [--mph]
//                   [--tsa-url URL] [--exported-by NAME] [--notes TEXT]
//
// Hands over a stretch of a recording: its clip(s) by stream copy with the
// data track, with --video the playable MP4 with the telemetry drawn in, with
// --package the evidence package folder. A range past the recording's end
// runs on into the recordings after it in its trip. Prints each path written. The rear
// file is paired by the recorder's naming. Ctrl+C cancels and leaves nothing.
// A package is signed with the user's key; with --tsa-url its checksums are
// time-stamped too (an authority that cannot be reached leaves the query in
// the package and a warning).

#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"
#include "support/TripSource.h"

#include "export/CExportJob.h"
#include "export/CJoinedExport.h"
#include "export/ExportNames.h"
#include "export/RearFile.h"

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

// Set by the signal handler and read by the progress callback of cmdExport; it is the only link
// between the two, and nothing sets it back to false.
std::atomic<bool> g_interrupted{false};

// Does no more than set the flag, since little else is allowed inside a signal handler. The export
// stops when the job next calls progress and gets false.
void OnInterrupt(int)
{
    g_interrupted = true;
}

// Seconds in the C locale to ms; false for anything but a finite number >= 0.
bool ReadSeconds(const QString &text, std::int64_t &ms)
{
    // The fixed C locale makes 12.5 mean the same on every system, whatever decimal sign the
    // user's locale has.
    bool ok = false;
    const double s = QLocale::c().toDouble(text, &ok);
    // The upper bound of 1e7 seconds keeps the product below at 1e10 or less, well inside 64 bits.
    // NaN and infinity are refused before the comparisons.
    if (!ok || !std::isfinite(s) || s < 0 || s > 1e7)
        return false;
    // Rounds to the nearest millisecond instead of cutting off: 12.3456 gives 12346. ms is written
    // only on success.
    ms = std::llround(s * 1000);
    return true;
}

} // namespace

int cmdExport(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("export"),
        {QStringLiteral(
            "export RECORDING --from SECONDS --to SECONDS OUTDIR [--video] [--package] "
            "[--address-url TEMPLATE] [--mph] [--tsa-url URL] [--exported-by NAME] [--notes TEXT]")},
        QStringLiteral("Hands over a moment of a recording: the clip from the key frame at or "
                       "before --from to --to by stream copy (with its data track, and the rear "
                       "file's clip), optionally a playable video with the telemetry drawn in and "
                       "an evidence package, into OUTDIR. RECORDING is the front file or the one "
                       "file."));
    line.AddValue(QStringLiteral("from"), QStringLiteral("SECONDS"),
                  QStringLiteral("Start, in the recording's seconds."));
    line.AddValue(QStringLiteral("to"), QStringLiteral("SECONDS"),
                  QStringLiteral("End, in the recording's seconds; past its end the range runs on into "
                                 "the recordings that follow it in its trip."));
    line.AddFlag(QStringLiteral("video"), QStringLiteral("Also a playable MP4 with the telemetry."));
    line.AddFlag(QStringLiteral("package"), QStringLiteral("An evidence package folder."));
    line.AddValue(QStringLiteral("address-url"), QStringLiteral("TEMPLATE"),
                  QStringLiteral("The report's reverse-geocoding request."));
    line.AddFlag(QStringLiteral("mph"), QStringLiteral("The video's speed in mph."));
    line.AddValue(QStringLiteral("tsa-url"), QStringLiteral("URL"),
                  QStringLiteral("The RFC 3161 time-stamping authority for the package's checksums."));
    line.AddValue(QStringLiteral("exported-by"), QStringLiteral("NAME"),
                  QStringLiteral("Who hands the package over, for its custody record."));
    line.AddValue(QStringLiteral("notes"), QStringLiteral("TEXT"),
                  QStringLiteral("The sender's notes on the package."));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    const QStringList positional = line.Positional();
    exporting::ExportRequest request;
    if (positional.size() != 2 || !line.IsSet(QStringLiteral("from")) || !line.IsSet(QStringLiteral("to")))
        return line.UsageError(positional.size() != 2 ? QStringLiteral("RECORDING and OUTDIR")
                                                      : QStringLiteral("--from and --to are needed"));
    if (!ReadSeconds(line.Value(QStringLiteral("from")), request.fromMs) ||
        !ReadSeconds(line.Value(QStringLiteral("to")), request.toMs))
        return fail(QStringLiteral("export: --from and --to take seconds (0 or more)"), 2);
    request.recording = positional[0];
    request.rearFile = exporting::RecorderRearFileOf(positional[0]);
    request.outDir = positional[1];
    request.video = line.IsSet(QStringLiteral("video"));
    request.package = line.IsSet(QStringLiteral("package"));
    request.addressUrl = line.Value(QStringLiteral("address-url"));
    request.mph = line.IsSet(QStringLiteral("mph"));
    request.tsaUrl = line.Value(QStringLiteral("tsa-url"));
    request.exportedBy = line.Value(QStringLiteral("exported-by"));
    request.notes = line.Value(QStringLiteral("notes"));
    if (!request.tsaUrl.isEmpty() && !request.package)
        return line.UsageError(QStringLiteral("--tsa-url stamps a --package"));

    // The encoders' and muxers' notes are not this command's output.
    av_log_set_level(AV_LOG_QUIET);
    struct sigaction action {
    };
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr); // the terminal closed
    const bool terminal = ::isatty(STDERR_FILENO);
    int shown = -1;
    const auto progress = [&](int permille, const QString &step) {
        if (terminal && permille / 10 != shown) {
            shown = permille / 10;
            std::fprintf(stderr, "\rexport: %s %3d%%\033[K", qPrintable(step), shown);
        }
        return !g_interrupted;
    };

    // A range past the recording's end runs on into the recordings after it
    // in its trip.
    const QStringList following = request.toMs > exporting::RecordingDurationMs(request.recording)
                                      ? FollowingInTrip(request.recording)
                                      : QStringList();
    exporting::CJoinedExport job;
    exporting::ExportOutcome outcome;
    QString error;
    const bool ok = job.Run(request, following, progress, outcome, error);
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
