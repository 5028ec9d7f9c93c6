#include "platform/TemporaryFiles.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

namespace
{

// What the signal handler may read: fixed slots, each either free or
// holding a whole name (its state set only after the name is written).
struct Slot {
    std::atomic<int> state{0}; // 0 free, 1 being filled, 2 a name to remove
    char path[4096] = {};
};
constexpr int kSlots = 64;
Slot g_slots[kSlots];

void RemoveAndEnd(int signal)
{
    for (Slot &slot : g_slots)
        if (slot.state.load(std::memory_order_acquire) == 2)
            ::unlink(slot.path);
    // SA_RESETHAND put the default action back: the signal ends the process
    // as it would have, once this handler returns.
    ::raise(signal);
}

void InstallHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction old {
            };
            if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
                continue;
            struct sigaction action {
            };
            action.sa_handler = RemoveAndEnd;
            action.sa_flags = SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal, &action, nullptr);
        }
    });
}

} // namespace

QString TemporaryTag()
{
    return QStringLiteral("dashplay-%1").arg(::getpid());
}

int RegisterTemporary(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= int(sizeof(Slot::path)))
        return -1;
    InstallHandlers();
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (!g_slots[i].state.compare_exchange_strong(expected, 1))
            continue;
        std::memcpy(g_slots[i].path, name.constData(), size_t(name.size()) + 1);
        g_slots[i].state.store(2, std::memory_order_release);
        return i;
    }
    return -1;
}

void ForgetTemporary(int slot)
{
    if (slot >= 0 && slot < kSlots)
        g_slots[slot].state.store(0, std::memory_order_release);
}

pid_t TemporaryOwner(const QString &name, const QString &marker)
{
    const qsizetype at = name.lastIndexOf(marker);
    if (marker.isEmpty() || at < 0)
        return 0;
    qsizetype end = at + marker.size();
    qint64 pid = 0;
    for (; end < name.size() && name[end].isDigit() && pid < (qint64(1) << 31); ++end)
        pid = pid * 10 + name[end].digitValue();
    const bool whole = end > at + marker.size() && end < name.size() && name[end] == QLatin1Char('-');
    return whole && pid > 0 && pid < (qint64(1) << 31) ? pid_t(pid) : 0;
}

bool IsProcessAlive(pid_t pid)
{
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

int SweepDeadTemporaries(const QString &folder, const QString &prefix, const QString &marker, bool folders)
{
    int removed = 0;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(prefix))
            continue;
        const pid_t owner = TemporaryOwner(name, marker);
        if (owner <= 0 || owner == ::getpid() || IsProcessAlive(owner))
            continue;
        const QString path = dir.filePath(name);
        struct stat info {
        };
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || info.st_uid != ::geteuid())
            continue;
        if (S_ISREG(info.st_mode))
            removed += ::unlink(QFile::encodeName(path).constData()) == 0;
        else if (folders && S_ISDIR(info.st_mode))
            removed += QDir(path).removeRecursively(); // removes links inside, follows none
    }
    return removed;
}

QString StagingFolderTemplate(const QString &parent, const QString &kind)
{
    const QString marker = QStringLiteral(".dashplay-%1-").arg(kind);
    SweepDeadTemporaries(parent, marker, marker, true);
    return QDir(parent).filePath(QStringLiteral("%1%2-XXXXXX").arg(marker).arg(::getpid()));
}

} // namespace platform
