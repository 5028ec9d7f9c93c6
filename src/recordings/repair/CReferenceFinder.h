#pragma once

#include "recordings/CRecordName.h"

#include <QString>
#include <QStringList>

namespace recordings
{

// The recorder's own naming (YYYYMMDD_HHMMSS_KC.MP4, channel at 17, "R" for
// the rear camera), for callers without a skin's pattern.
CRecordName DefaultRecordName();

// Finds finished recordings to rebuild a cut-short one from: recordings of
// the same camera (the same channel field), nearest in name (and so in time)
// first, those in the same folder before the rest of the card (a FAT or
// exFAT volume; elsewhere only the folders beside the recording's).
class CReferenceFinder
{
public:
    explicit CReferenceFinder(const CRecordName &pattern) : m_pattern(pattern) {}

    // At most `most` finished recordings, the nearest first.
    QStringList Find(const QString &cutPath, int most = 6) const;

    // Whether the file has its index and an H.264 video track.
    static bool IsFinished(const QString &path);

private:
    QStringList Nearest(const QString &cutPath, const QStringList &paths) const;

    CRecordName m_pattern;
};

} // namespace recordings
