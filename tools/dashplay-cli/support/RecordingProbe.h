#pragma once

#include <QString>

#include <cstdint>

namespace cli
{

// What the container header of a recording says, read without decoding.
struct RecordingFacts {
    std::int64_t durationMs = 0;
    int videoStreams = 0;
    QString audio; // "aac", "pcm", "none" or the codec's name
};

bool ProbeRecording(const QString &path, RecordingFacts &facts, QString &error);

} // namespace cli
