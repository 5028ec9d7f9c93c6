#pragma once

#include <QtGlobal>

namespace cli
{

// Keeps what Qt, the web engine and the media components write to stderr
// (their own child processes included) out of a command's output while it
// lives: Qt's messages are dropped and the process's stderr goes to
// /dev/null. The command writes its own lines after Release() or the end.
class QuietOutput
{
public:
    QuietOutput();
    ~QuietOutput() { Release(); }
    QuietOutput(const QuietOutput &) = delete;
    QuietOutput &operator=(const QuietOutput &) = delete;

    // Gives stderr and the message handler back; later calls do nothing.
    void Release();

private:
    int m_saved = -1;
    QtMessageHandler m_previous = nullptr;
    bool m_active = false;
};

} // namespace cli
