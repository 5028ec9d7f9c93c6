#pragma once

// Sample recordings written in the test's own process by the sample-recording
// library (the writer behind make-sample). Tests that include this link
// dp_sample_recordings and run under a Gui application (the pictures are
// drawn with QPainter).

#include "SampleRun.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace testsupport
{

// Writes the run make-sample would write for these arguments (OUTDIR first,
// then options); the paths written, front first, or none after a failure
// (the test then fails).
inline QStringList MakeSampleFiles(const QStringList &args)
{
    QStringList written;
    QString error;
    if (!samples::MakeSampleRun(args, written, error)) {
        ADD_FAILURE() << "sample recordings: " << error.toStdString();
        return {};
    }
    return written;
}

// Writes the recordings make-sample would write into a new folder name below
// root; the paths written, front file first, or none after a failure.
inline QStringList MakeSample(const QString &root, const QString &name, const QStringList &options)
{
    const QString dir = QDir(root).filePath(name);
    QDir().mkpath(dir);
    QStringList files;
    for (const QString &path : MakeSampleFiles(QStringList{dir} + options))
        files << (QDir::isAbsolutePath(path) ? path : QDir(dir).filePath(QFileInfo(path).fileName()));
    return files;
}

} // namespace testsupport
