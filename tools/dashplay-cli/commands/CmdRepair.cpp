/*
 * Rebuilds a cut-off recording by trying reference recordings one after another until an attempt
 * succeeds or another could not help. The references are either the one the user named or the
 * finder's list, and each attempt fills a fresh report. The report of the last attempt alone
 * decides what is printed: a refusal, an error, or the summary of tracks and unplaced bytes.
 */
#include "commands/Commands.h"
#include "support/Cli.h"
#include "support/CommandLine.h"

#include "platform/UserFile.h"
#include "recordings/repair/CRecordingRepair.h"
#include "recordings/repair/CReferenceFinder.h"

#include <QDir>
#include <QLocale>

extern "C" {
#include <libavutil/log.h>
}

namespace cli
{

int cmdRepair(const QStringList &args)
{
    CommandLine line(
        QStringLiteral("repair"), {QStringLiteral("repair FILE OUT [--reference HEALTHY] [--force]")},
        QStringLiteral("Rebuilds a recording that was cut short (no index, as when the power fails "
                       "while recording) into a playable copy OUT, from the layout of a finished "
                       "recording of the same camera. FILE and the reference are never written to; "
                       "OUT is written beside its name and renamed into place when whole. Prints "
                       "the reference used, each track rebuilt and what could not be placed."));
    line.AddValue(
        QStringLiteral("reference"), QStringLiteral("HEALTHY"),
        QStringLiteral("The finished recording to rebuild from (default: the nearest one of the same "
                       "camera beside FILE or on the same card)."));
    line.AddFlag(QStringLiteral("force"), QStringLiteral("Replace OUT when it is a file already."));
    int status = 0;
    if (!line.Parse(args, status))
        return status;
    if (line.Positional().size() != 2)
        return line.UsageError(QStringLiteral("FILE and OUT"));
    const QString input = line.Positional()[0];
    const QString output = line.Positional()[1];
    const QString reference = line.Value(QStringLiteral("reference"));
    // Without --force the rebuild itself is told to make a new file only; a file already there
    // comes back as outputExists and is answered after the loop.
    const auto mode = line.IsSet(QStringLiteral("force")) ? recordings::CRecordingRepair::Output::Replace
                                                          : recordings::CRecordingRepair::Output::NewFile;

    av_log_set_level(AV_LOG_QUIET); // every failure is told in one line below
    // Before looking for a reference beside it: what is no file has none.
    QString why;
    if (!platform::IsReadableRegularFile(input, why))
        return fail(QStringLiteral("repair: %1").arg(why));

    QStringList references;
    // A named reference is the only candidate: the finder is not asked, even if that reference
    // turns out not to match.
    if (!reference.isEmpty()) {
        references << reference;
    } else {
        references = recordings::CReferenceFinder(recordings::DefaultRecordName()).Find(input);
        // An empty list has to end here. The loop below would not run at all, and the checks after
        // it would read a report no attempt had filled.
        if (references.isEmpty())
            return fail(
                QStringLiteral("repair: %1: no finished recording of the same camera was found beside it "
                               "or on the same card to rebuild it from; name one with --reference")
                    .arg(input));
    }

    // The nearest reference first; one that does not match gives way to the
    // next when the command chose them itself.
    recordings::RepairReport report;
    // Kept beside the report, since the summary names the reference that was tried last.
    QString used;
    for (const QString &candidate : references) {
        report = recordings::CRecordingRepair(mode).Rebuild(input, candidate, output);
        used = candidate;
        // With found references A, B and C, where A does not match and B does, the loop stops at B
        // and C is never tried. If all three fail, the error told is C's. A named reference, a
        // cancelled run or a refused output ends the loop at once, as the next reference would not
        // change that.
        if (report.ok || !reference.isEmpty() || report.cancelled || report.outputRefused)
            break;
    }
    // Asked before the general failure below, so that the user is told about --force.
    if (report.outputExists)
        return fail(QStringLiteral("repair: %1 already exists; give --force to replace it").arg(output));
    if (!report.ok)
        return fail(QStringLiteral("repair: %1").arg(report.error));

    // The C locale keeps the seconds the same on every machine, with a point and no grouping:
    // 1234.5 is printed as 1234.500.
    const QLocale c = QLocale::c();
    QString text = QStringLiteral("reference: %1\n").arg(QDir::toNativeSeparators(used));
    // Tracks are numbered from 0, by their place in the report.
    for (size_t t = 0; t < report.tracks.size(); ++t) {
        const recordings::RepairedTrack &r = report.tracks[t];
        text += QStringLiteral("track %1 %2 %3: %4 samples, %5 s\n")
                    .arg(t)
                    .arg(r.kind, r.codec)
                    .arg(r.samples)
                    .arg(c.toString(r.seconds, 'f', 3));
    }
    text +=
        QStringLiteral("not placed: %1 bytes in %2 damaged places; %3 bytes of the sample the cut ended\n")
            .arg(report.unplacedBytes)
            .arg(report.gaps)
            .arg(report.tailBytes);
    out(text);
    return 0;
}

} // namespace cli
