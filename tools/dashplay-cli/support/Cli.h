#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Shared plumbing of the dashplay-cli commands. Output is UTF-8 with no
// decoration; a failure is one line on stderr and a non-zero status.
namespace cli
{

// Writes bytes to stdout exactly as given.
void out(const QByteArray &bytes);
// Writes text to stdout as UTF-8.
void out(const QString &text);
// Writes one line (text + "\n") to stderr as UTF-8.
void err(const QString &line);
// Reports a failure on stderr and returns the status to exit with.
int fail(const QString &message, int status = 1);

// Reads a whole file, or stdin for "-". Returns false and fills error on failure.
bool readInput(const QString &path, QByteArray &bytes, QString &error);

} // namespace cli
