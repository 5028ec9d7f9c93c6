/*
 * Decides which path to play: the original, a copy already in the cache, or a copy rebuilt now. A
 * rebuild tries the reference recordings in turn, writes to a temporary file in the cache folder
 * and renames it to the copy's final name at the end. Failures come back as an outcome with a
 * message, and the temporary file's destructor removes what was written.
 */
#include "recordings/repair/CPlayableCopy.h"

#include "recordings/repair/CMp4TopLevel.h"
#include "recordings/repair/CReferenceFinder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>

namespace recordings
{

// The answer holds only for the moment of the call, so Prepare makes both checks again for itself.
bool CPlayableCopy::NeedsRebuild(const QString &path) const
{
    return IsCutShort(path) && !m_cache.HasCopy(path);
}

PlayableFile CPlayableCopy::Prepare(const QString &path, const CRecordingRepair::Progress &progress) const
{
    PlayableFile result;
    result.path = path;
    // A missing, unreadable or non-MP4 file also leaves here as Original, because IsCutShort is
    // false for it; the player then has to report the problem.
    if (!IsCutShort(path))
        return result;
    const QString name = QFileInfo(path).fileName();
    const QString copy = m_cache.CopyPath(path);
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

    // Written under a name of its own and renamed into place when whole, so
    // that a copy in the cache is always a finished one.
    QTemporaryFile temporary(QDir(m_cache.Folder()).filePath(QFileInfo(copy).fileName() + ".part-XXXXXX"));
    if (!temporary.open()) {
        result.outcome = PlayableFile::Failed;
        result.message = QStringLiteral("%1 was cut short and needs a rebuilt copy, but the cache folder %2 "
                                        "cannot be written to.")
                             .arg(name, QDir::toNativeSeparators(m_cache.Folder()));
        return result;
    }
    // Closing keeps the file and its name on disk, so Rebuild can open it by path; it is removed
    // when the object goes out of scope.
    temporary.close();

    RepairReport report;
    // The references are tried in the order found, each attempt writing to the same temporary
    // name. The loop goes on only after a failure, so the error shown at the end is that of the
    // last reference tried.
    for (const QString &reference : references) {
        report = CRecordingRepair(CRecordingRepair::Output::Replace)
                     .Rebuild(path, reference, temporary.fileName(), progress);
        if (report.ok || report.cancelled)
            break;
    }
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
    std::error_code ec;
    // The temporary file lies in the cache folder, so this is a rename within one directory, which
    // replaces an existing copy in a single step. QFile::rename would refuse to overwrite one.
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(),
                            QFile::encodeName(copy).toStdString(), ec);
    if (ec) {
        result.outcome = PlayableFile::Failed;
        result.message = QStringLiteral("The rebuilt copy of %1 cannot be stored in %2.")
                             .arg(name, QDir::toNativeSeparators(m_cache.Folder()));
        return result;
    }
    temporary.setAutoRemove(false); // it is the copy now
    // Comes after the rename, so a failed or cancelled rebuild returns before touching older
    // copies.
    m_cache.DropStaleCopies(path);
    result.outcome = PlayableFile::Rebuilt;
    result.path = copy;
    return result;
}

} // namespace recordings
