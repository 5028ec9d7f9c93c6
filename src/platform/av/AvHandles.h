#pragma once

// Owning handles for FFmpeg objects, one for every kind the player, the
// rebuild, the tools, the tests and the benchmarks use. Each deleter is the
// one call that frees what the matching allocation made, and takes a null
// pointer.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace platform
{

// An opened input (avformat_open_input); closing it frees the context too.
struct AvInputCloser {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
using AvInputPtr = std::unique_ptr<AVFormatContext, AvInputCloser>;

// An output context (avformat_alloc_output_context2) together with the file
// it opened, if any.
struct AvOutputCloser {
    void operator()(AVFormatContext *c) const
    {
        if (c && c->pb && !(c->oformat->flags & AVFMT_NOFILE))
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};
using AvOutputPtr = std::unique_ptr<AVFormatContext, AvOutputCloser>;

struct AvCodecCloser {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
using AvCodecPtr = std::unique_ptr<AVCodecContext, AvCodecCloser>;

struct AvPacketFreer {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketFreer>;

struct AvFrameFreer {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameFreer>;

struct AvParametersFreer {
    void operator()(AVCodecParameters *p) const { avcodec_parameters_free(&p); }
};
using AvParametersPtr = std::unique_ptr<AVCodecParameters, AvParametersFreer>;

struct SwsFreer {
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsFreer>;

struct AvAudioFifoFreer {
    void operator()(AVAudioFifo *f) const
    {
        if (f)
            av_audio_fifo_free(f);
    }
};
using AvAudioFifoPtr = std::unique_ptr<AVAudioFifo, AvAudioFifoFreer>;

// Opens path for reading; null when libavformat cannot open it.
inline AvInputPtr OpenAvInput(const char *path)
{
    AVFormatContext *c = nullptr;
    if (avformat_open_input(&c, path, nullptr, nullptr) < 0)
        return nullptr;
    return AvInputPtr(c);
}

} // namespace platform
