#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace exporting
{

// The SHA-256 of a file in lower-case hex, read in pieces. keepGoing (when
// given) is asked between pieces; false stops and gives an empty result, as
// does a file that cannot be read.
QByteArray FileSha256(const QString &path, const std::function<bool()> &keepGoing = {});

// One line of a SHA256SUMS file as sha256sum -c reads it: hash, two blanks
// (text mode) and the name. A name holding a backslash or a line break is
// escaped and the line starts with a backslash, as coreutils writes it.
QByteArray Sha256SumsLine(const QByteArray &hexHash, const QString &name);

} // namespace exporting
