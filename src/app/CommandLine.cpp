/*
 * Reads the arguments in one left-to-right pass that stops at the first error, and supplies the
 * help text. A separate scan works on the raw arguments before that pass and only answers yes or
 * no, so both must agree on where "--" ends the options.
 */
#include "app/CommandLine.h"

namespace app
{

CommandLine ParseCommandLine(const QStringList &arguments)
{
    CommandLine result;
    bool options = true;
    for (const QString &argument : arguments) {
        // Only the first "--" is dropped; with options off, a second one falls through and becomes
        // the path.
        if (options && argument == u"--") {
            options = false;
        } else if (options && (argument == u"--help" || argument == u"-h")) {
            result.help = true;
        } else if (options && argument == u"--version") {
            // A lone "-" is not an option but a path. Flags set before an error stay set: "--help
            // -x" yields both help and an error.
            result.version = true;
        } else if (options && argument.startsWith(u'-') && argument.size() > 1) {
            result.error = QStringLiteral("unknown option %1").arg(argument);
            return result;
        } else if (!result.path.isEmpty()) {
            result.error = QStringLiteral("more than one folder or file given: %1").arg(argument);
            return result;
        } else if (argument.isEmpty()) {
            // An empty path means that none was given, so storing an empty argument would hide it
            // and let a second path through.
            result.error = QStringLiteral("the folder or file is an empty text");
            return result;
        } else {
            result.path = argument;
        }
    }
    return result;
}

bool AnsweredWithoutWindow(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        // What follows is a path, so "-- --help" still needs the window.
        if (argument == u"--")
            return false;
        // The prefix test also covers "--version"; a single-dash argument such as "-platform" is
        // passed over and the scan goes on.
        if (argument == u"--help" || argument == u"-h" || argument.startsWith(u"--"))
            return true;
    }
    return false;
}

QString UsageText(const QString &program)
{
    return QStringLiteral("usage: %1 [FOLDER | FILE]\n"
                          "\n"
                          "Plays the recordings of a two-camera car recorder: front and rear pictures,\n"
                          "the route on a map, the speed and the G-sensor curves in step.\n"
                          "\n"
                          "  FOLDER      list the recordings below FOLDER and play the first\n"
                          "  FILE        list the recordings beside FILE and play FILE\n"
                          "  --help      print this text and exit\n"
                          "  --version   print the version and exit\n"
                          "\n"
                          "Keys: Space play or pause, Left/Right step 1 s (with Shift 10 s),\n"
                          "Page Up/Page Down the previous and next recording,\n"
                          "J/Shift+J the next and previous jolt, X export the moment,\n"
                          ". and , one picture forward and back, Up/Down volume, M mute,\n"
                          "[ and ] slower and faster, Backspace normal speed, F11 or\n"
                          "Alt+Enter full screen (Escape leaves), 0 the whole picture after a\n"
                          "zoom, Ctrl+O open a folder, F1 or ? the list of keys.\n")
        .arg(program);
}

} // namespace app
