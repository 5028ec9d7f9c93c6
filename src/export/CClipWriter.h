#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace exporting
{

// Copies a stretch of a recording into a new file by stream copy: every
// video track, the sound and the data track, sample by sample as the
// recorder stored them, with their times moved so that the clip starts at 0.
// The data track stays a tx3g track of data lines, so the clip plays and
// reads like any recording.
class CClipWriter
{
public:
    // Called with the media time copied so far and the clip's length (ms);
    // false cancels.
    using Progress = std::function<bool(std::int64_t doneMs, std::int64_t totalMs)>;

    // Where a clip of the files (one recording's front and rear files, or its
    // one file) that shall hold fromMs must start: the latest key frame at or
    // before fromMs, the earliest of those over every video track, so that
    // each track's first picture decodes. -1 with the reason in error when a
    // file cannot be read or has no video; 0 when no key frame precedes.
    static std::int64_t KeyFrameStart(const QStringList &files, std::int64_t fromMs, QString &error);

    // Writes the samples of source from startMs (a KeyFrameStart) to before
    // toMs into outPath. Video tracks start at their first key frame from
    // startMs on; sound and data lines from startMs on; data-track padding
    // (samples without a line) is left out. False, with the reason, on
    // failure or when cancelled (Cancelled() tells); outPath may then hold
    // part of a file, which the caller removes.
    bool Write(const QString &source, const QString &outPath, std::int64_t startMs, std::int64_t toMs,
               const Progress &progress, QString &error);

    // A stretch of one file: from startMs (the first part: a KeyFrameStart;
    // the others from 0) to before toMs.
    struct Part {
        QString source;
        std::int64_t startMs = 0;
        std::int64_t toMs = 0;
    };
    // Writes the parts back to back into one clip, each placed where the one
    // before it ended (its toMs less its startMs), the data lines moved with
    // them: the recordings of one camera that follow each other. The files
    // must hold the same tracks with the same parameters (SameTracks), else
    // false with the reason and nothing written.
    bool WriteJoined(const std::vector<Part> &parts, const QString &outPath, const Progress &progress,
                     QString &error);

    // Whether the clip's tracks of these files are alike enough to be joined
    // by stream copy: the same kinds in the same order, the same codecs with
    // the same set-up, picture sizes and sound formats. False with the first
    // difference in why.
    static bool SameTracks(const QStringList &files, QString &why);

    bool Cancelled() const { return m_cancelled; }

private:
    bool m_cancelled = false;
};

} // namespace exporting
