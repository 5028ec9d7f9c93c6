#pragma once

#include "recordings/repair/CMdatWalker.h"
#include "recordings/repair/CRecordingProfile.h"
#include "recordings/repair/CSampleTimeline.h"

#include <QString>

#include <functional>
#include <vector>

namespace recordings
{

// Writes the rebuilt recording: the found samples copied as they are from
// the cut-short file into a new MP4 (libavformat's muxer, the reference's
// flavour of file) with the reference's codec settings and the given times.
// The data track keeps the tx3g form at a 1/90000 time base, so the player
// reads it as any other recording's.
class CRecoveredFileWriter
{
public:
    // Called with the samples written and all there are; false cancels.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    bool Write(const QString &outPath, const CRecordingProfile &profile, const QString &sourcePath,
               const std::vector<FoundSample> &samples, const std::vector<CSampleTimeline::Time> &times,
               const Progress &progress, QString &error);

    bool Cancelled() const { return m_cancelled; }

private:
    bool m_cancelled = false;
};

} // namespace recordings
