/*
 * Reads a duration through a track object local to the call.
 */
#include "datatrack/IndexDuration.h"

#include "datatrack/CMp4DataTrack.h"

namespace datatrack
{

std::int64_t IndexDurationMs(const QString &path)
{
    datatrack::CMp4DataTrack track;
    QString error;
    // Failure discards the error text.
    return track.Open(path, error) ? track.DurationMs() : 0;
}

} // namespace datatrack
