/*
 * Silences stderr at the level of descriptor 2, which child processes inherit, and keeps a
 * duplicate to put back. Each switch flushes first, so buffered text goes where it was meant to
 * go.
 */
#include "support/QuietOutput.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace cli
{

QuietOutput::QuietOutput()
{
    std::fflush(stderr);
    m_saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    m_active = true;
}

void QuietOutput::Release()
{
    if (!m_active)
        return;
    // Cleared first, so the destructor does nothing after an explicit Release().
    m_active = false;
    std::fflush(stderr);
    if (m_saved >= 0) {
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }
    qInstallMessageHandler(m_previous);
}

} // namespace cli
