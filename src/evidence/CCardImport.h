#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace evidence
{

// What an import did.
struct ImportOutcome {
    QString folder;     // ARCHIVE/<recorder clock>_<label>
    QStringList copied; // relative names copied by this run
    int alreadyThere = 0;
    QStringList failed; // "NAME: reason" for each card file not copied
};

// Copies a recorder's card off into an archive folder of its own,
// ARCHIVE/<recorder clock of the first recording>_<card label or "card">/,
// keeping the card's layout so the player opens it as it opens the card:
//   - each card file is read once, hashed while it is copied, and the copy
//     read back and compared before it takes its final name (fsynced, with
//     the original's modification time); a file that changed while it was
//     read, or cannot be read, is listed and the others go on;
//   - only regular files are read; links are never followed;
//   - nothing is overwritten: a file already in the folder is left as it is
//     (a second import copies only what is new); an import cut short leaves
//     whole files only under final names;
//   - SHA256SUMS (relative names) and import.json (each run: when, from
//     where; every file's size, time and hash) are rewritten at the end.
class CCardImport
{
public:
    // Bytes done of all, and the file being copied; false cancels.
    using Progress = std::function<bool(std::int64_t done, std::int64_t total, const QString &file)>;

    // True when every card file is in the archive; false with `error` for an
    // import that could not run or was cancelled, or with outcome.failed.
    bool Run(const QString &card, const QString &archive, const Progress &progress, ImportOutcome &outcome,
             QString &error);
    bool Cancelled() const { return m_cancelled; }

    // The label of the file system the folder lies on; empty when it has none.
    static QString VolumeLabel(const QString &folder);

private:
    bool m_cancelled = false;
};

} // namespace evidence
