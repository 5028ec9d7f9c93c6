#pragma once

#include "platform/CSafeOutputFile.h"

#include <QString>
#include <QStringList>

namespace cli
{

// What a command's outputs may replace: an existing file only with --force.
inline platform::CSafeOutputFile::Existing Replacing(bool force)
{
    return force ? platform::CSafeOutputFile::Existing::Replace : platform::CSafeOutputFile::Existing::Refuse;
}

// An output's refusal for the user: one of an existing file says how to
// replace it, unless --force was given already.
QString WithForceHint(const QString &error, bool force);

// The files below `folder`, at every depth (links to folders not entered),
// as the inputs of a command that reads the folder; at most `limit`.
QStringList FilesUnder(const QString &folder, int limit = 100000);

} // namespace cli
