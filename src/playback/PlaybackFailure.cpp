/*
 * Sorts a GStreamer error into one of four kinds, first by its domain and then by its code within
 * that domain, and separately gives each kind a short fixed text.
 */
#include "playback/PlaybackFailure.h"

#include <gst/gst.h>

namespace playback
{

namespace
{

PlaybackFailure StreamFailure(int code)
{
    switch (code) {
    case GST_STREAM_ERROR_CODEC_NOT_FOUND:
    case GST_STREAM_ERROR_TYPE_NOT_FOUND:
    case GST_STREAM_ERROR_WRONG_TYPE:
    case GST_STREAM_ERROR_NOT_IMPLEMENTED:
    case GST_STREAM_ERROR_FORMAT:
    case GST_STREAM_ERROR_DECRYPT:
    case GST_STREAM_ERROR_DECRYPT_NOKEY:
        return PlaybackFailure::FormatNotSupported;
    // Codes not listed, such as GST_STREAM_ERROR_DECODE or GST_STREAM_ERROR_DEMUX, count as
    // damaged data.
    default:
        return PlaybackFailure::FileDamaged;
    }
}

PlaybackFailure ResourceFailure(int code)
{
    switch (code) {
    case GST_RESOURCE_ERROR_NOT_FOUND:
    case GST_RESOURCE_ERROR_OPEN_READ:
    case GST_RESOURCE_ERROR_OPEN_READ_WRITE:
    case GST_RESOURCE_ERROR_READ:
    case GST_RESOURCE_ERROR_SEEK:
        return PlaybackFailure::ResourceMissing;
    // Busy devices and write errors end here, since only failures to find, open for reading, read
    // or seek blame the file.
    default:
        return PlaybackFailure::Device;
    }
}

PlaybackFailure CoreFailure(int code)
{
    switch (code) {
    case GST_CORE_ERROR_MISSING_PLUGIN:
    case GST_CORE_ERROR_NEGOTIATION:
    case GST_CORE_ERROR_CAPS:
        return PlaybackFailure::FormatNotSupported;
    default:
        return PlaybackFailure::Device;
    }
}

} // namespace

PlaybackFailure FailureOf(GQuark domain, int code)
{
    // Codes are numbered anew in each domain: 3 is NOT_IMPLEMENTED for streams but NOT_FOUND for
    // resources, so the domain must be matched first.
    if (domain == GST_STREAM_ERROR)
        return StreamFailure(code);
    if (domain == GST_RESOURCE_ERROR)
        return ResourceFailure(code);
    if (domain == GST_CORE_ERROR)
        return CoreFailure(code);
    return PlaybackFailure::Device;
}

QString FailureText(PlaybackFailure failure)
{
    switch (failure) {
    case PlaybackFailure::FileDamaged:
        return QStringLiteral("file damaged");
    case PlaybackFailure::FormatNotSupported:
        return QStringLiteral("format not supported");
    case PlaybackFailure::ResourceMissing:
        return QStringLiteral("resource missing");
    // Shares the return below the switch, which also answers for a value outside the enum; without
    // a default, compilers can warn about an unhandled new kind.
    case PlaybackFailure::Device:
        break;
    }
    return QStringLiteral("device");
}

} // namespace playback
