/*
 * Decides what to play for a recording: the file itself, a cached copy, or a copy rebuilt now from
 * a finished recording. Prepare tries these in that order and returns at the first that settles
 * it, so the costly search and rebuild run only for a cut-short file without a copy.
 */
#include "recordings/repair/CPlayableCopy.h"

#include "recordings/repair/CMp4TopLevel.h"
#include "recordings/repair/CReferenceFinder.h"

#include <QDir>
#include <QFileInfo>

namespace recordings
{

bool CPlayableCopy::NeedsRebuild(const QString &path) const
{
    return IsCutShort(path) && !m_cache.HasCopy(path);
}

PlayableFile CPlayableCopy::Prepare(const QString &path, const CRecordingRepair::Progress &progress) const
{
    PlayableFile result;
    result.path = path;
    if (!IsCutShort(path))
        return result;
    const QString name = QFileInfo(path).fileName();
    const QString copy = m_cache.CopyPath(path);
    // The copy's name carries the original's size and modification time, so a file found here was
    // named for the original's present state.
    if (QFileInfo(copy).isFile()) {
        result.outcome = PlayableFile::Rebuilt;
        result.path = copy;
        return result;
    }

    const QStringList references = CReferenceFinder(m_pattern).Find(path);
    if (references.isEmpty()) {
        result.outcome = PlayableFile::Failed;
        result.message =
            QStringLiteral("%1 was cut short, most likely when the power failed while it was "
                           "recording, and it cannot be played as it is. No finished recording of "
                           "the same camera was found beside it or on the same card to rebuild it "
                           "from.")
                .arg(name);
        return result;
    }
    if (!QDir().mkpath(m_cache.Folder())) {
        result.outcome = PlayableFile::Failed;
        result.message = QStringLiteral("%1 was cut short and needs a rebuilt copy, but the cache folder %2 "
                                        "cannot be created.")
                             .arg(name, QDir::toNativeSeparators(m_cache.Folder()));
        return result;
    }

    RepairReport report;
    // References come nearest first. A failed rebuild moves on to the next one, while success or a
    // cancel ends the loop; if all fail, report keeps the last attempt's error for the message
    // below.
    for (const QString &reference : references) {
        report = CRecordingRepair(CRecordingRepair::Output::Replace).Rebuild(path, reference, copy, progress);
        if (report.ok || report.cancelled)
            break;
    }
    // Tested before ok, so that a cancel is not shown to the user as a failure.
    if (report.cancelled) {
        result.outcome = PlayableFile::Cancelled;
        return result;
    }
    if (!report.ok) {
        result.outcome = PlayableFile::Failed;
        result.message = QStringLiteral("%1 was cut short, most likely when the power failed while it was "
                                        "recording, and could not be rebuilt. %2")
                             .arg(name, report.error);
        return result;
    }
    // Only after a successful rebuild, so a failed or cancelled one leaves earlier copies alone.
    m_cache.DropStaleCopies(path);
    result.outcome = PlayableFile::Rebuilt;
    result.path = copy;
    return result;
}

} // namespace recordings
