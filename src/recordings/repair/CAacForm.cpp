#include "recordings/repair/CAacForm.h"

#include <algorithm>
#include <cstring>

namespace recordings
{

namespace
{

// An AAC frame holds at most 6144 bits for each channel (ISO 14496-3, 4.5.3).
constexpr qint64 kMaxBytesPerChannel = 6144 / 8;

} // namespace

bool CAacForm::Init(const AVCodecParameters *par, QString &error)
{
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_AAC);
    m_decoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
    m_packet.reset(av_packet_alloc());
    m_frame.reset(av_frame_alloc());
    if (!m_decoder || !m_packet || !m_frame) {
        error = QStringLiteral("no AAC decoder in libavcodec");
        return false;
    }
    if (avcodec_parameters_to_context(m_decoder.get(), par) < 0) {
        error = QStringLiteral("the audio track's settings cannot be read");
        return false;
    }
    // Every fault in a frame is a failed frame here, and the decoder's own
    // notes about the bytes it rejects are not the program's output.
    m_decoder->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM;
    m_decoder->log_level_offset = AV_LOG_DEBUG;
    m_decoder->thread_count = 1;
    if (avcodec_open2(m_decoder.get(), codec, nullptr) < 0) {
        error = QStringLiteral("the audio track's AAC configuration is not usable");
        return false;
    }
    const int channels = std::max(1, par->ch_layout.nb_channels);
    m_maxFrame = kMaxBytesPerChannel * channels;
    return true;
}

CAacForm::Decoded CAacForm::Decode(const uint8_t *data, qint64 size, int maxFrames)
{
    Decoded d;
    avcodec_flush_buffers(m_decoder.get());
    if (size <= 0 || av_new_packet(m_packet.get(), int(size)) < 0) {
        d.error = true;
        return d;
    }
    std::memcpy(m_packet->data, data, size_t(size));
    const int sent = avcodec_send_packet(m_decoder.get(), m_packet.get());
    av_packet_unref(m_packet.get());
    if (sent < 0) {
        d.error = true;
        return d;
    }
    // A packet holding several frames is decoded frame by frame; each frame
    // reports the size of what was left of the packet when it began, so the
    // differences are the frames' lengths.
    while (int(d.remaining.size()) < maxFrames) {
        const int rc = avcodec_receive_frame(m_decoder.get(), m_frame.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            break;
        if (rc < 0) {
            d.error = true;
            break;
        }
        d.remaining.push_back(m_frame->pkt_size);
        av_frame_unref(m_frame.get());
    }
    return d;
}

bool CAacForm::FirstFrameDecodes(const uint8_t *data, qint64 size)
{
    const Decoded d = Decode(data, size, 1);
    return !d.remaining.empty() && d.remaining.front() == size;
}

SampleProbe CAacForm::Probe(const uint8_t *data, qint64 avail)
{
    SampleProbe result;
    if (avail <= 0)
        return result;
    if (m_learned && !FirstByteFits(data[0]))
        return result;
    // Room for the frame and the next one, so that the next one's start
    // tells where this one ended.
    const qint64 window = std::min(avail, 3 * m_maxFrame);
    const Decoded d = Decode(data, window, 2);
    if (d.remaining.empty() || d.remaining.front() != window) {
        if (avail < m_maxFrame)
            result.status = SampleProbe::Truncated;
        return result;
    }
    qint64 length = 0;
    if (d.remaining.size() == 2) {
        length = window - d.remaining[1];
    } else if (!d.error && data[window - 1] != 0) {
        // The frame took all of the window. (A frame's last byte holds the
        // end marker, so it is never zero; zeros after it are swallowed.)
        length = window;
    } else {
        // Bytes that are not AAC follow the frame. The frame decodes from
        // its own bytes exactly when all of them are there: the shortest
        // prefix that decodes is the frame.
        qint64 low = 1, high = window;
        while (low < high) {
            const qint64 mid = low + (high - low) / 2;
            if (FirstFrameDecodes(data, mid))
                high = mid;
            else
                low = mid + 1;
        }
        length = high;
    }
    if (length <= 0 || length > m_maxFrame)
        return result;
    result.status = SampleProbe::Complete;
    result.length = length;
    result.key = true;
    return result;
}

bool CAacForm::Tile(const uint8_t *data, qint64 size, std::vector<qint64> &lengths)
{
    lengths.clear();
    if (size <= 0 || data[size - 1] == 0)
        return false;
    const int most = int(std::min<qint64>(size, 1 << 16));
    const Decoded d = Decode(data, size, most);
    if (d.error || d.remaining.empty() || d.remaining.front() != size)
        return false;
    for (size_t i = 0; i < d.remaining.size(); ++i) {
        const qint64 next = i + 1 < d.remaining.size() ? d.remaining[i + 1] : 0;
        const qint64 length = d.remaining[i] - next;
        if (length <= 0 || length > m_maxFrame)
            return false;
        lengths.push_back(length);
    }
    return true;
}

void CAacForm::LearnFirstByte(uint8_t b)
{
    m_firstBytes[(b >> 1) >> 3] |= uint8_t(1u << ((b >> 1) & 7));
    m_learned = true;
}

bool CAacForm::FirstByteFits(uint8_t b) const
{
    return !m_learned || (m_firstBytes[(b >> 1) >> 3] & (1u << ((b >> 1) & 7)));
}

} // namespace recordings
