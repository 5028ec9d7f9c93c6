#include "commands/Commands.h"
#include "support/Cli.h"

#include "recordings/repair/CRecordingRepair.h"
#include "recordings/repair/CReferenceFinder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

extern "C" {
#include <libavutil/log.h>
}

namespace cli
{

int cmdRepair(const QStringList &args)
{
    QString input, output, reference;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--reference")) {
            if (i + 1 >= args.size())
                return fail(QStringLiteral("repair: --reference needs a file"), 2);
            reference = args[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            return fail(QStringLiteral("repair: unknown option %1").arg(a), 2);
        } else if (input.isEmpty()) {
            input = a;
        } else if (output.isEmpty()) {
            output = a;
        } else {
            return fail(QStringLiteral("usage: dashplay-cli repair FILE OUT [--reference HEALTHY]"), 2);
        }
    }
    if (input.isEmpty() || output.isEmpty())
        return fail(QStringLiteral("usage: dashplay-cli repair FILE OUT [--reference HEALTHY]"), 2);
    if (QFileInfo(input).absoluteFilePath() == QFileInfo(output).absoluteFilePath())
        return fail(
            QStringLiteral("repair: OUT must not be the file itself: the original is never written to"));

    av_log_set_level(AV_LOG_QUIET); // every failure is told in one line below

    QStringList references;
    if (!reference.isEmpty()) {
        references << reference;
    } else {
        references = recordings::CReferenceFinder(recordings::DefaultRecordName()).Find(input);
        if (references.isEmpty())
            return fail(
                QStringLiteral("repair: %1: no finished recording of the same camera was found beside it "
                               "or on the same card to rebuild it from; name one with --reference")
                    .arg(input));
    }

    // The nearest reference first; one that does not match gives way to the
    // next when the command chose them itself.
    recordings::RepairReport report;
    QString used;
    for (const QString &candidate : references) {
        report = recordings::CRecordingRepair().Rebuild(input, candidate, output);
        used = candidate;
        if (report.ok || !reference.isEmpty() || report.cancelled)
            break;
    }
    if (!report.ok)
        return fail(QStringLiteral("repair: %1").arg(report.error));

    const QLocale c = QLocale::c();
    QString text = QStringLiteral("reference: %1\n").arg(QDir::toNativeSeparators(used));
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
