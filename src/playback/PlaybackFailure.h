#pragma once

#include <QString>

#include <glib.h>

namespace playback
{

// What kind of trouble stopped a pipeline, for words the user can act on.
enum class PlaybackFailure {
    FileDamaged,        // the data does not decode or demux
    FormatNotSupported, // no element here plays it
    ResourceMissing,    // the file cannot be read (gone, card pulled)
    Device,             // an output or the machine's media stack failed
};

// The kind of a GStreamer error by its domain and code.
PlaybackFailure FailureOf(GQuark domain, int code);
// The kind in a few words, as the log and the error signal give it.
QString FailureText(PlaybackFailure failure);

} // namespace playback
