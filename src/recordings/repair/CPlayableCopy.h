#pragma once

#include "recordings/CRecordName.h"
#include "recordings/repair/CRecordingRepair.h"
#include "recordings/repair/CRepairCache.h"

#include <QString>

namespace recordings
{

// What to play for one recording file.
struct PlayableFile {
    enum Outcome {
        Original,  // the file plays as it is (or is no cut-short recording)
        Rebuilt,   // the file was cut short: path is its rebuilt copy
        Cancelled, // the user cancelled the rebuild
        Failed,    // no copy could be made: message says why, in plain words
    };
    Outcome outcome = Original;
    QString path;
    QString message;
};

// Turns a cut-short recording into one the player can open: finds the
// nearest finished recording of the same camera (the same folder first,
// then the card), rebuilds the copy into the cache (written to a temporary
// file, then renamed into place) and hands out the copy, made once and used
// again while the original stays the same. The original is never written to.
class CPlayableCopy
{
public:
    CPlayableCopy(const CRecordName &pattern, const CRepairCache &cache = CRepairCache())
        : m_pattern(pattern), m_cache(cache)
    {
    }

    // Whether Prepare would have to rebuild (a cut-short file with no copy yet).
    bool NeedsRebuild(const QString &path) const;

    // Safe to call on any thread; progress as for CRecordingRepair::Rebuild.
    PlayableFile Prepare(const QString &path, const CRecordingRepair::Progress &progress = {}) const;

private:
    CRecordName m_pattern;
    CRepairCache m_cache;
};

} // namespace recordings
