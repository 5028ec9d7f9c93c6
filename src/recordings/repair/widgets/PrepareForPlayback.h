#pragma once

#include "recordings/CRecordName.h"
#include "recordings/repair/CRepairCache.h"

#include <QString>

class QWidget;

namespace recordings
{

// The files to hand to the player for one recording.
struct PlaybackFiles {
    enum Outcome {
        Play,      // open front and rear (originals, or rebuilt copies)
        Cancelled, // the user cancelled a rebuild: open nothing, say nothing
        Failed,    // open nothing; tell the user `message`
    };
    Outcome outcome = Play;
    QString front;
    QString rear;         // empty when the rear file cannot be played
    QString message;      // Failed: why, in plain words
    QString note;         // Play: what the user may like to know (the rear left out)
    bool rebuilt = false; // one of the files is a rebuilt copy
};

// Call before opening a pair. A file that power loss cut short (its index
// never written) is rebuilt from the nearest finished recording of the same
// camera into the user's cache, once, behind a cancellable progress dialog
// over `parent`; later calls find the copy at once. Files that play as they
// are come back unchanged. A rear file that cannot be rebuilt is left out
// (the front plays alone, `note` says so); a front one fails the pair.
//
// After a rebuild the cache is kept within `cacheLimitMB` megabytes, its
// oldest copies going first (never the two about to play).
PlaybackFiles PrepareForPlayback(const QString &front, const QString &rear, const CRecordName &pattern,
                                 QWidget *parent, quint32 cacheLimitMB = CRepairCache::kDefaultLimitMB);

} // namespace recordings
