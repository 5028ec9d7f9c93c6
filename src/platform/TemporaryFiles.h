#pragma once

#include <QString>

#include <sys/types.h>

namespace platform
{

// Half-made files and folders of this program carry its name and the id of
// the process that makes them ("dashplay-PID-"), for two reasons:
//   - a process ended by SIGINT, SIGTERM or SIGHUP removes the ones it
//     registered before it ends;
//   - one killed outright (SIGKILL, a power cut) cannot, so the next process
//     that writes in the same folder removes those of a process that is gone.

// "dashplay-PID", the tag of this process's temporary names.
QString TemporaryTag();

// Registers a temporary file to be removed when a signal above ends the
// process. The handlers are installed on first use, for each signal whose
// action is still the default (a command that handles a signal itself
// cleans up on its own). Returns a slot for ForgetTemporary, -1 when all are
// taken (the file is then only swept later).
int RegisterTemporary(const QString &path);
void ForgetTemporary(int slot);

// The id of the process whose temporary name `name` is, when it is one of
// this program's: `marker` followed by the decimal id and a '-'
// (".dashplay-" in ".out.MP4.dashplay-4242-k3j.part"); 0 otherwise.
pid_t TemporaryOwner(const QString &name, const QString &marker);

// Whether a process of that id is still running (of any user).
bool IsProcessAlive(pid_t pid);

// Removes the entries of `folder` whose names begin with `prefix`, carry
// `marker` and a process id (TemporaryOwner) of a process that is gone, and
// that belong to this user: files, and with `folders` folders with what they
// hold (links inside are removed, never followed). Returns how many went.
int SweepDeadTemporaries(const QString &folder, const QString &prefix, const QString &marker,
                         bool folders = false);

// The QTemporaryDir template of a staging folder of `kind` ("export") in
// `parent`: ".dashplay-KIND-PID-XXXXXX". The staging folders of that kind
// that processes now gone left in `parent` are swept first.
QString StagingFolderTemplate(const QString &parent, const QString &kind);

} // namespace platform
