#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>

namespace playback
{

// An opened libavformat input; closing it frees the context too.
struct AvInputCloser {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
using AvInputPtr = std::unique_ptr<AVFormatContext, AvInputCloser>;

} // namespace playback
