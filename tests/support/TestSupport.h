#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace testsupport {

// Path of a committed fixture below tests/data.
QString DataPath(const QString &relative);

// Path of a program built into the binary folder (dashplay-cli, dashplay).
QString BinPath(const QString &program);

struct ProcessResult {
    int status = -1; // exit code; -1 when the program did not start or crashed
    QByteArray out;
    QByteArray err;
};

// Runs a built program with arguments and optional standard input, waiting at
// most timeoutMs. A program that does not finish in time is killed (status -1).
ProcessResult Run(const QString &program, const QStringList &args, const QByteArray &input = {},
                  int timeoutMs = 60000);

// Runs dashplay-cli.
inline ProcessResult RunCli(const QStringList &args, const QByteArray &input = {}, int timeoutMs = 60000)
{
    return Run(BinPath(QStringLiteral("dashplay-cli")), args, input, timeoutMs);
}

// A whole file; empty when it cannot be read.
QByteArray ReadAll(const QString &path);
// Writes a whole file, replacing what it held; false when it could not.
bool WriteAll(const QString &path, const QByteArray &bytes);

} // namespace testsupport
