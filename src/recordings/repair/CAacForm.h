#pragma once

#include "platform/av/AvHandles.h"
#include "recordings/repair/SampleProbe.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace recordings
{

// AAC frames as MP4 stores them: raw data blocks with no header of their own.
// A frame is recognised by decoding it with the track's configuration, and
// its length is what the decoder consumed of it.
class CAacForm
{
public:
    // Opens a decoder for the track's parameters (its AudioSpecificConfig).
    bool Init(const AVCodecParameters *par, QString &error);

    // The frame at data, of which avail bytes are present.
    SampleProbe Probe(const uint8_t *data, qint64 avail);

    // Lengths of the frames that fill [data, data + size) exactly, in order;
    // false when the bytes are not such a run of frames.
    bool Tile(const uint8_t *data, qint64 size, std::vector<qint64> &lengths);

    // The longest frame the format allows for the track's channels.
    qint64 MaxFrameBytes() const { return m_maxFrame; }

    // Frames of a stream begin with the first syntax element's id and tag,
    // the same in every frame: learning them from the reference's frames
    // lets a search skip positions cheaply. An empty set admits any byte.
    void LearnFirstByte(uint8_t b);
    bool FirstByteFits(uint8_t b) const;

private:
    struct Decoded {
        std::vector<qint64> remaining; // packet bytes left when each frame began
        bool error = false;            // decoding stopped on an error
    };
    Decoded Decode(const uint8_t *data, qint64 size, int maxFrames);
    bool FirstFrameDecodes(const uint8_t *data, qint64 size);

    platform::AvCodecPtr m_decoder;
    platform::AvPacketPtr m_packet;
    platform::AvFramePtr m_frame;
    qint64 m_maxFrame = 768;
    uint8_t m_firstBytes[16] = {}; // bit set of (first byte >> 1)
    bool m_learned = false;
};

} // namespace recordings
