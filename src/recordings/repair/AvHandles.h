#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>

namespace recordings
{

// Owning handles for the FFmpeg objects of the rebuild. Each deleter is the
// one call that frees what the matching allocation made.

struct AvInputCloser {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
using AvInputPtr = std::unique_ptr<AVFormatContext, AvInputCloser>;

// An output context together with the file it opened.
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

} // namespace recordings
