#pragma once

#include "platform/UserFile.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace evidence
{

// The SHA-256 of a file in lower-case hex, read in pieces. keepGoing (when
// given) is asked between pieces; false stops and gives an empty result, as
// does a file that cannot be read. Only a regular file is read (a named
// pipe never blocks); `links` says whether a link at the name is followed.
QByteArray FileSha256(const QString &path, const std::function<bool()> &keepGoing = {},
                      platform::Links links = platform::Links::Follow);

// One line of a SHA256SUMS file as sha256sum -c reads it: hash, two blanks
// (text mode) and the name. A name holding a backslash, a line break or a
// carriage return is escaped and the line starts with a backslash, as
// coreutils writes it (a list read back drops one carriage return at the end
// of a line, as lists edited elsewhere end lines with CR LF).
QByteArray Sha256SumsLine(const QByteArray &hexHash, const QString &name);

// One checksum line read back.
struct SumLine {
    QByteArray sha256; // lower-case hex
    QString name;
};

// Reads a checksum list as sha256sum writes it (text or binary mode, escaped
// names); blank lines and lines starting with '#' are skipped. False with the
// line number and what is wrong in `error` for anything else.
bool ParseSha256Sums(const QByteArray &text, std::vector<SumLine> &lines, QString &error);

} // namespace evidence
