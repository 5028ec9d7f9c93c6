#include "platform/CSafeOutputFile.h"

#include "platform/TemporaryFiles.h"
#include "platform/UserFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform
{

namespace
{

QString Reason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// An inode number is unique only within one device, so both have to match.
bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Renames `from` to `to` unless `to` exists, in one step where the file
// system offers it and by a hard link otherwise.
int RenameNoReplace(const char *from, const char *to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL (the file system lacks the flag) and ENOSYS (the kernel lacks the call) lead to the
    // fallback. Any other error, EEXIST above all, is final, and errno is left for Commit to
    // report.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // link fails with EEXIST when the name is taken, so this way replaces nothing either. Until
    // the unlink both names lead to the same file.
    if (::link(from, to) != 0)
        return -1;
    ::unlink(from);
    return 0;
}

// The new name is an entry of the folder, so it needs the folder's own fsync to survive a crash. A
// failure is ignored, as the output is already in place.
void SyncFolder(const QString &folder)
{
    const UniqueFd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.IsValid())
        ::fsync(fd.Get());
}

} // namespace

const QString CSafeOutputFile::kTemporaryMarker = QStringLiteral(".dashplay-");

CSafeOutputFile::CSafeOutputFile(QString path, Existing existing, QStringList inputs)
    : m_path(std::move(path)), m_existing(existing), m_inputs(std::move(inputs))
{
}

CSafeOutputFile::~CSafeOutputFile()
{
    if (!m_committed)
        RemoveTemporary();
}

bool CSafeOutputFile::Fail(Refusal refusal, const QString &error)
{
    // Every Unwritable failure follows the system call that failed.
    m_code = refusal == Refusal::Unwritable ? errno : 0;
    m_refusal = refusal;
    m_error = error;
    return false;
}

bool CSafeOutputFile::Check(bool &exists, unsigned &mode)
{
    exists = false;
    mode = 0;
    if (m_path.isEmpty())
        return Fail(Refusal::Unwritable, QStringLiteral("no output file was named"));
    const QByteArray name = QFile::encodeName(m_path);
    struct stat out {
    };
    if (::stat(name.constData(), &out) != 0) {
        const int code = errno;
        struct stat link {
        };
        if (code == ENOENT && ::lstat(name.constData(), &link) == 0)
            return Fail(Refusal::NotAFile, QStringLiteral("%1 is a link to nothing").arg(m_path));
        if (code != ENOENT)
            return Fail(Refusal::Unwritable, QStringLiteral("%1: %2").arg(m_path, Reason(code)));
        return true; // a new name
    }
    for (const QString &input : m_inputs) {
        struct stat in {
        };
        if (!input.isEmpty() && ::stat(QFile::encodeName(input).constData(), &in) == 0 && SameFile(in, out))
            return Fail(
                Refusal::SameAsInput,
                QStringLiteral("%1 is the same file as %2, which is never written to").arg(m_path, input));
    }
    // The path itself, not what a link there leads to: a link is never
    // written through, nor replaced by a file.
    if (::lstat(name.constData(), &out) != 0)
        return Fail(Refusal::Unwritable, QStringLiteral("%1: %2").arg(m_path, Reason(errno)));
    exists = true;
    mode = out.st_mode & 07777;
    if (S_ISLNK(out.st_mode))
        return Fail(Refusal::NotAFile,
                    QStringLiteral("%1 is a symbolic link; name the file itself or a new name").arg(m_path));
    const FileKind kind = KindOf(out.st_mode);
    if (kind != FileKind::Regular)
        return Fail(
            Refusal::NotAFile,
            QStringLiteral("%1 is %2; the output must be a new name or a file").arg(m_path, KindName(kind)));
    if (m_existing == Existing::Refuse)
        return Fail(Refusal::Exists, QStringLiteral("%1 already exists").arg(m_path));
    return true;
}

bool CSafeOutputFile::Acceptable()
{
    m_refusal = Refusal::None;
    m_error.clear();
    bool exists = false;
    unsigned mode = 0;
    return Check(exists, mode);
}

bool CSafeOutputFile::Open()
{
    m_refusal = Refusal::None;
    m_error.clear();
    bool exists = false;
    unsigned mode = 0;
    if (!Check(exists, mode))
        return false;
    const QFileInfo info(m_path);
    const QString folder = info.path();
    struct stat dir {
    };
    if (::stat(QFile::encodeName(folder).constData(), &dir) != 0 || !S_ISDIR(dir.st_mode))
        return Fail(Refusal::Unwritable,
                    QStringLiteral("%1 cannot be written: the folder %2 does not exist").arg(m_path, folder));

    // Half-made outputs of a process that was killed, left in this folder.
    SweepDeadTemporaries(folder, QStringLiteral("."), kTemporaryMarker);

    // A hidden name beside the output, so that the rename stays inside one
    // file system and a half-written file is not mistaken for the result;
    // it names this program and process, so that a later run can tell a
    // killed one's leftovers.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = QStringLiteral("%1/.%2.%3-%4.part")
                                      .arg(folder, info.fileName(), TemporaryTag(),
                                           QString::number(QRandomGenerator::global()->generate(), 36));
        // 0666 less the umask: the mode any new file of the user gets.
        UniqueFd fd(::open(QFile::encodeName(candidate).constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd.IsValid() && errno == EEXIST)
            continue;
        if (!fd.IsValid())
            return Fail(Refusal::Unwritable,
                        QStringLiteral("%1 cannot be written: %2").arg(m_path, Reason(errno)));
        if (exists)
            ::fchmod(fd.Get(), mode);
        ::fstat(fd.Get(), &m_temporaryId);
        m_fd = std::move(fd);
        m_temporary = candidate;
        m_slot = RegisterTemporary(candidate);
        return true;
    }
    return Fail(Refusal::Unwritable,
                QStringLiteral("%1 cannot be written: no free temporary name").arg(m_path));
}

bool CSafeOutputFile::Commit()
{
    if (m_committed)
        return true;
    if (!m_fd.IsValid())
        return Fail(Refusal::Unwritable, QStringLiteral("%1 was not opened").arg(m_path));
    // The writer may have opened the temporary file by its name and written
    // through its own descriptor; fsync on ours flushes the same file.
    if (::fsync(m_fd.Get()) != 0)
        return Fail(Refusal::Unwritable,
                    QStringLiteral("%1 cannot be written: %2").arg(m_path, Reason(errno)));
    // Some file systems report a failed write only on close.
    if (::close(m_fd.Release()) != 0)
        return Fail(Refusal::Unwritable,
                    QStringLiteral("%1 cannot be written: %2").arg(m_path, Reason(errno)));
    bool exists = false;
    unsigned mode = 0;
    if (!Check(exists, mode))
        return false;
    const QByteArray from = QFile::encodeName(m_temporary);
    const QByteArray to = QFile::encodeName(m_path);
    const int rc = m_existing == Existing::Replace ? ::rename(from.constData(), to.constData())
                                                   : RenameNoReplace(from.constData(), to.constData());
    if (rc != 0) {
        if (errno == EEXIST)
            return Fail(Refusal::Exists, QStringLiteral("%1 already exists").arg(m_path));
        return Fail(Refusal::Unwritable,
                    QStringLiteral("%1 cannot be written: %2").arg(m_path, Reason(errno)));
    }
    m_committed = true;
    ForgetTemporary(m_slot);
    m_slot = -1;
    SyncFolder(QFileInfo(m_path).path());
    return true;
}

void CSafeOutputFile::RemoveTemporary()
{
    if (m_temporary.isEmpty())
        return;
    // Removed only while the name still is the file this object created.
    struct stat named {
    };
    const QByteArray name = QFile::encodeName(m_temporary);
    if (::lstat(name.constData(), &named) == 0 && SameFile(m_temporaryId, named))
        ::unlink(name.constData());
    ForgetTemporary(m_slot);
    m_slot = -1;
    m_fd.Reset();
    m_temporary.clear();
}

bool WriteFileSafely(const QString &path, const QByteArray &bytes, CSafeOutputFile::Existing existing,
                     const QStringList &inputs, QString &error)
{
    CSafeOutputFile out(path, existing, inputs);
    if (!out.Open()) {
        error = out.Error();
        return false;
    }
    // write may take fewer bytes than asked: if the first call takes 4096 of 10000, the next
    // starts at offset 4096. Empty `bytes` skip the loop and leave an empty file.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t put = ::write(out.Handle(), bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            error = QStringLiteral("%1 cannot be written: %2").arg(path, Reason(errno));
            // Leaving without Commit lets the destructor of `out` remove the partial file.
            return false;
        }
        done += put;
    }
    if (!out.Commit()) {
        error = out.Error();
        return false;
    }
    return true;
}

} // namespace platform
