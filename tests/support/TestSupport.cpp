/*
 * Gives the tests their paths, from folders fixed at compile time, whole-file reading and writing,
 * and a blocking way to run a program and collect its output.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace testsupport {

QString DataPath(const QString &relative)
{
    return QDir(QStringLiteral(DASHPLAY_TEST_DATA)).filePath(relative);
}

QString BinPath(const QString &program)
{
    return QDir(QStringLiteral(DASHPLAY_BIN_DIR)).filePath(program);
}

ProcessResult Run(const QString &program, const QStringList &args, const QByteArray &input, int timeoutMs)
{
    ProcessResult result;
    QProcess process;
    process.start(program, args);
    // The result still holds its initial status of -1 here.
    if (!process.waitForStarted(timeoutMs))
        return result;
    if (!input.isEmpty())
        process.write(input);
    // Signals end of input once the pending bytes are written; a program reading to the end would
    // otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Reaps the killed process, so that the output it managed to write can still be collected.
        process.waitForFinished();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    // An exit code means nothing after a crash, so the status then stays -1.
    if (process.exitStatus() == QProcess::NormalExit)
        result.status = process.exitCode();
    return result;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace testsupport
