#pragma once

#include "app/ui/CVANTO900Dlg.h"
#include "platform/CSafeOutputFile.h"
#include "skin/dialogs/StandardMessageBox.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace cli
{

// The arguments the commands that act on a paused recording share:
// RECORDING --at SECONDS OUT [--pack PACK].
struct RecordingAt {
    QString recording, out, pack;
    double seconds = -1;
    bool force = false; // --force: existing outputs may be replaced
};

class CommandLine;

// Refuses, before any is written (so that a command of two files writes
// both or neither), outputs the safe output would refuse: an input, a link,
// a pipe or device, an existing file without --force. Returns 0, or the
// status to exit with after the problem was reported.
int RefuseOutputs(const QString &command, const RecordingAt &a, const QStringList &outputs);

// Adds --at SECONDS, --pack PACK and --force to a command's options.
void AddRecordingAtOptions(CommandLine &line);
// Reads RECORDING OUT, --at and --pack from a parsed command line. Returns 0,
// or the status to exit with after the problem was reported.
int ReadRecordingAt(const CommandLine &line, RecordingAt &a);

// The player's main window offscreen with its skin, a recording opened as a
// double-click on its row opens it (listed with the recordings of its folder,
// its rear file paired by the skin's name pattern) and paused at a time:
// what the photo and report commands see. No password is asked and nothing
// sounds; message boxes the window would show are collected instead. Create
// it while the command's output is quiet; the window is closed with it.
class PausedMainWindow
{
public:
    PausedMainWindow();
    ~PausedMainWindow();
    PausedMainWindow(const PausedMainWindow &) = delete;
    PausedMainWindow &operator=(const PausedMainWindow &) = delete;

    // Empty on success, else the problem in one line.
    QString Open(const QString &descriptionPath, const RecordingAt &a);

    app::CVANTO900Dlg &Window() { return *m_window; }
    // What the command reads, which its outputs may never be: the recording,
    // its rear file and the skin pack.
    QStringList Inputs(const RecordingAt &a) const;

    const QStringList &Boxes() const { return m_boxes; }

private:
    QStringList m_boxes;
    skin::ScopedMessageBoxHook m_hook;
    std::unique_ptr<app::CVANTO900Dlg> m_window;
    bool m_opened = false;
};

} // namespace cli
