#pragma once

#include "platform/UniqueFd.h"

#include <QString>
#include <QStringList>

#include <sys/stat.h>

namespace platform
{

// A file a command writes at a path the user named, written so that nothing
// the user had is lost on the way:
//   - the path must be a new name or a regular file (never a device, a
//     named pipe, a folder or a symbolic link: nothing is written through a
//     link, and none is opened, so a pipe cannot block), and never one of
//     the files the output is made from (compared by device and inode, links
//     followed, so neither a link nor a hard link of an input passes);
//   - an existing file is replaced only when the caller allows it;
//   - the output is written to a temporary file in the same folder and
//     renamed over the path only by Commit, so a failure leaves the old file
//     (or no file) as it was;
//   - the temporary file is flushed to the medium and closed (both checked:
//     a full disk is reported here at the latest), then renamed, and the
//     folder is flushed too;
//   - on failure only the temporary file this object created is removed,
//     and so it is when SIGINT, SIGTERM or SIGHUP ends the process; one left
//     by a killed process is removed by the next Open in the same folder
//     (its name, ".NAME.dashplay-PID-….part", says whose it is).
//
// Use: Open, let the writer write TemporaryPath(), then Commit. Destroying an
// uncommitted object removes the temporary file.
class CSafeOutputFile
{
public:
    enum class Existing {
        Refuse,  // an existing file at the path is an error
        Replace, // an existing regular file is replaced on Commit
    };
    // Why Open or Commit refused; None after success.
    enum class Refusal {
        None,
        Exists,      // the path names a file and Existing::Refuse was given
        SameAsInput, // the path is one of the inputs
        NotAFile,    // the path names something other than a regular file
        Unwritable,  // the folder is missing or cannot be written to
    };

    explicit CSafeOutputFile(QString path, Existing existing = Existing::Refuse, QStringList inputs = {});
    ~CSafeOutputFile();

    CSafeOutputFile(const CSafeOutputFile &) = delete;
    CSafeOutputFile &operator=(const CSafeOutputFile &) = delete;

    // Checks the path against the rules above and creates the temporary
    // file (with the mode a new file gets, or the replaced file's mode).
    [[nodiscard]] bool Open();
    // Checks the path as Open does, creating nothing: for a command that
    // refuses its output before its work rather than after.
    [[nodiscard]] bool Acceptable();
    // The temporary file to write, by its name or through Handle() (open
    // for writing); empty and -1 before Open.
    const QString &TemporaryPath() const { return m_temporary; }
    int Handle() const { return m_fd.Get(); }
    // Flushes the temporary file to the medium and renames it over the path,
    // checking the path once more: a file that appeared there meanwhile is
    // not replaced unless allowed, an input never.
    [[nodiscard]] bool Commit();

    // A sentence about the path for the user, after a failed Open or Commit.
    const QString &Error() const { return m_error; }
    Refusal GetRefusal() const { return m_refusal; }
    // The system's error number behind an Unwritable refusal (ENOSPC,
    // EROFS ...), 0 when there is none.
    int ErrorCode() const { return m_code; }
    const QString &Path() const { return m_path; }

    // What the temporary names carry before the process id.
    static const QString kTemporaryMarker;

private:
    bool Check(bool &exists, unsigned &mode);
    bool Fail(Refusal refusal, const QString &error);
    void RemoveTemporary();

    QString m_path;
    Existing m_existing;
    QStringList m_inputs;
    QString m_temporary;
    UniqueFd m_fd; // the temporary file, open until Commit
    struct stat m_temporaryId {
    };               // its device and inode, to know it is still ours
    int m_slot = -1; // its registration for removal on a signal
    bool m_committed = false;
    QString m_error;
    Refusal m_refusal = Refusal::None;
    int m_code = 0;
};

// Writes `bytes` as the whole file at `path` through a CSafeOutputFile; false
// with a sentence about the path in `error`.
bool WriteFileSafely(const QString &path, const QByteArray &bytes, CSafeOutputFile::Existing existing,
                     const QStringList &inputs, QString &error);

} // namespace platform
