/*
 * Checks that a bare file name resolves to the folder of the executable, whether or not such a
 * file is there.
 */
#include "platform/InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(InstallPaths, PrefersTheExecutableFolderAndFallsBackToBeside)
{
    const QDir exeDir(QCoreApplication::applicationDirPath());
    // A name that exists nowhere still gives the path beside the executable.
    EXPECT_EQ(platform::FindBesideExecutable(QStringLiteral("no-such-file.xml")),
              exeDir.filePath(QStringLiteral("no-such-file.xml")));

    const QString name = QStringLiteral("install-paths-test.tmp");
    QFile file(exeDir.filePath(name));
    // The file is made beside the test executable itself, so that folder must be writable.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(platform::FindBesideExecutable(name), exeDir.filePath(name));
    file.remove();
}
