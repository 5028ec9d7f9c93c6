#pragma once

#include "platform/av/AvHandles.h"

#include <QString>

extern "C" {
#include <libavformat/avformat.h>
}

namespace exporting
{

using platform::AvCodecPtr;
using platform::AvFramePtr;
using platform::AvInputPtr;
using platform::AvOutputPtr;
using platform::AvPacketPtr;

// Opens a recording the user named for reading with the mov demuxer, without
// probing the streams (the moov box gives every track's parameters and
// index). Only a regular file is opened, and a FIFO does not block: the path
// is opened once without blocking, checked, and the demuxer reads that very
// file through the descriptor. Null with the reason in error otherwise.
AvInputPtr OpenRecording(const QString &path, QString &error);

// The recording's data track (the timed text track of data lines); null when
// it has none.
AVStream *DataTrackOf(AVFormatContext *input);

// Closes the file of an output context after its trailer, so that a write
// that fails only at the close (a full disk) is not mistaken for success;
// false with FFmpeg's words in error. The context itself stays.
bool CloseOutput(AVFormatContext *out, QString &error);

// FFmpeg's text for an error code.
QString AvErrorText(int code);

} // namespace exporting
