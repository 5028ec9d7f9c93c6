#pragma once

namespace cli
{

// The commands that need more than Qt Core live in helper programs, so that
// the others start without loading FFmpeg, GStreamer, the widgets or the web
// engine: dashplay-cli-media (libavformat, libavcodec: info, repair,
// make-sample, export) and dashplay-cli-gui (widgets and the web engine:
// report, skin, snapshot). Built beside dashplay-cli; installed in libexec.
enum class Helper { Media, Gui };

const char *HelperName(Helper helper);

// Replaces this process by the helper with the same arguments (stdin,
// stdout, stderr and the exit status are the helper's). Returns only when
// the helper cannot be started, after saying so, with the status to exit with.
int RunHelper(Helper helper, char **argv);

} // namespace cli
