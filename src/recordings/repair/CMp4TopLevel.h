#pragma once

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

    struct Box {
        QByteArray type;   // four characters
        qint64 offset = 0; // of the box header in the file
        qint64 header = 8; // 8, or 16 with a 64-bit size
        qint64 end = 0;    // where the box says it ends (may lie past the file's end)
    };

    // Reads the box headers of the device from its start. Never fails: what
    // cannot be read ends the walk, and GetState() tells what was found.
    void Read(QIODevice &device);
    // Opens and reads a file; State::NotMp4 when it cannot be opened or is
    // not a regular file.
    void Read(const QString &path);

    State GetState() const { return m_state; }
    const std::vector<Box> &Boxes() const { return m_boxes; }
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
    std::vector<Box> m_boxes;
    QByteArray m_brand;
    qint64 m_fileSize = 0;
    State m_state = State::NotMp4;
};

// Shortcut: whether the file at path is a recording cut short.
bool IsCutShort(const QString &path);

} // namespace recordings
