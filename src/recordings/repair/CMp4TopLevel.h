#pragma once

#include "mp4/Mp4Box.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <vector>

namespace recordings
{

// The top-level boxes of an ISO base media (MP4/QuickTime) file: enough to
// tell a finished recording (it has its index, the moov box) from one that
// power loss cut short (media data but no index), and to find the media data.
class CMp4TopLevel
{
public:
    enum class State {
        NotMp4,   // no box structure, or no media data and no index
        Complete, // the index is there: any player opens it
        CutShort, // media data without an index: only a rebuild can play it
    };

    // Reads the box headers of the device from its start. Never fails: what
    // cannot be read ends the walk, and GetState() tells what was found.
    void Read(QIODevice &device);
    // Opens and reads a file; State::NotMp4 when it cannot be opened or is
    // not a regular file.
    void Read(const QString &path);

    State GetState() const { return m_state; }
    // The top-level boxes (mp4::ReadTopLevel): the last may end past the file.
    const std::vector<mp4::Box> &Boxes() const { return m_boxes; }
    // The ftyp box's major brand ("isom", "qt  " ...); empty without one.
    QByteArray MajorBrand() const { return m_brand; }
    qint64 FileSize() const { return m_fileSize; }

    // Payload ranges [begin, end) of the media data boxes, clipped to the
    // file: where the samples of a cut-short file lie.
    struct Range {
        qint64 begin = 0;
        qint64 end = 0;
    };
    std::vector<Range> MediaRanges() const;

private:
    std::vector<mp4::Box> m_boxes;
    QByteArray m_brand;
    qint64 m_fileSize = 0;
    State m_state = State::NotMp4;
};

// Shortcut: whether the file at path is a recording cut short.
bool IsCutShort(const QString &path);

} // namespace recordings
