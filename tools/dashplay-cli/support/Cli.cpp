/*
 * Byte-level input and output shared by the commands: text is turned into UTF-8 and written with
 * its explicit length, so embedded null bytes go out too.
 */
#include "support/Cli.h"

#include "platform/UserFile.h"

#include <QFile>

#include <cstdio>

namespace cli
{

void out(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void out(const QString &text)
{
    out(text.toUtf8());
}

void err(const QString &line)
{
    // The newline joins the buffer first, so message and line end go out in one write.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

int fail(const QString &message, int status)
{
    err(message);
    return status;
}

bool readInput(const QString &path, QByteArray &bytes, QString &error)
{
    platform::UniqueFd fd; // outlives the QFile that reads through it
    QFile file;
    bool opened = false;
    if (path == QLatin1String("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        // Only a file: a named pipe would block, a device never end.
        fd = platform::OpenRegularFile(path, error);
        // The reason is already in error, filled by OpenRegularFile.
        if (!fd.IsValid())
            return false;
        opened = file.open(fd.Get(), QIODevice::ReadOnly);
    }
    if (!opened) {
        error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    bytes = file.readAll();
    return true;
}

} // namespace cli
