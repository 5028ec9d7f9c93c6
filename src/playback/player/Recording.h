#pragma once

#include <QString>

namespace playback
{

// One recording of a timeline: its front file and the rear file beside it
// (empty: none; in separate mode only).
struct Recording {
    QString front;
    QString rear;
};

} // namespace playback
