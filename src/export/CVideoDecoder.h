#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

struct AVFrame;

namespace exporting
{

// Decodes the pictures of one video track of a recording, in order, into
// RGB images (QImage::Format_RGB32); used for stills and for the playable video.
class CVideoDecoder
{
public:
    CVideoDecoder();
    ~CVideoDecoder();
    CVideoDecoder(const CVideoDecoder &) = delete;
    CVideoDecoder &operator=(const CVideoDecoder &) = delete;

    // Opens the videoIndex-th video track (0 the first) of the file. False,
    // with the reason, when the file is no recording or has no such track.
    bool Open(const QString &path, int videoIndex, QString &error);

    // The pictures' size as the track says.
    QSize PictureSize() const;

    // The track's frame rate (frames per second); 30 when the file does not say.
    double FramesPerSecond() const;

    // Places decoding at the key frame at or before atMs; the next picture
    // NextFrame gives is that key frame's.
    bool Seek(std::int64_t atMs);

    // The next picture in presentation order and its media time (ms); a null
    // image at the end of the track or on a decoding failure. Pictures come
    // at the track's own size, or scaled to size when one is given.
    QImage NextFrame(std::int64_t &timeMs, QSize size = {});

    // The next picture scaled into `target` (allocated, in its own size and
    // pixel format), without going through RGB; false at the end or on a
    // failure.
    bool NextFrameInto(AVFrame *target, std::int64_t &timeMs);

    // The picture shown at atMs: the last one that starts at or before it (the
    // first one when atMs lies before every picture). Null when none decodes.
    QImage FrameAt(std::int64_t atMs, QSize size = {});

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace exporting
