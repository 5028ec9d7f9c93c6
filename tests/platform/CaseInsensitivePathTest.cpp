/*
 * Tests looking up paths written with the wrong case on a file system that tells cases apart. A
 * relative path is resolved part by part below a base folder: an exact name wins, then one that
 * differs in case, and a part that isn't found stays as given. JoinPath is checked on its own.
 */
#include "platform/CaseInsensitivePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

TEST(CaseInsensitivePath, FindsExistingNamesWhateverTheirCase)
{
    QTemporaryDir dir;
    const QString base = dir.path();
    QDir(base).mkpath(QStringLiteral("Setting/sub"));
    // Two folders that differ only in case, which needs a case-sensitive file system. They let the
    // table test which spelling wins.
    QDir(base).mkpath(QStringLiteral("exact"));
    QDir(base).mkpath(QStringLiteral("EXACT"));
    for (const char *f : {"Setting/CONFIG.cfg", "exact/a.bmp", "EXACT/A.BMP"}) {
        QFile file(base + QLatin1Char('/') + QString::fromUtf8(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // For "Exact/a.bmp" neither folder matches exactly; "EXACT" sorts before "exact", so it is
    // taken, and inside it a.bmp becomes A.BMP. "EXACT/a.bmp" stays in its exact folder although
    // the other one holds the exact file name.
    struct Case {
        const char *relative;
        const char *resolved;
    } cases[] = {
        {"SETTING/config.cfg", "Setting/CONFIG.cfg"},
        {"setting\\Config.CFG", "Setting/CONFIG.cfg"}, // backslashes separate too
        {"SETTING/Time.cfg", "Setting/Time.cfg"},      // missing file: the given name, in the found folder
        {"setting/SUB/x", "Setting/sub/x"},
        {"nothing/here.txt", "nothing/here.txt"},
        {"exact/a.bmp", "exact/a.bmp"}, // an exact match wins over other spellings
        {"EXACT/a.bmp", "EXACT/A.BMP"},
        {"Exact/a.bmp", "EXACT/A.BMP"}, // first in name order
        {"//SETTING//config.cfg", "Setting/CONFIG.cfg"},
        {"", ""},
    };
    for (const Case &c : cases) {
        const QString expected = *c.resolved ? base + QLatin1Char('/') + QString::fromUtf8(c.resolved) : base;
        EXPECT_EQ(platform::ResolveCaseInsensitive(base, QString::fromUtf8(c.relative)), expected)
            << c.relative;
    }
    EXPECT_EQ(platform::ResolveCaseInsensitive(base + QLatin1Char('/'), QStringLiteral("SETTING")),
              base + QStringLiteral("/Setting"));
}

TEST(CaseInsensitivePath, JoinPathPutsOneSeparator)
{
    EXPECT_EQ(platform::JoinPath(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(platform::JoinPath(QStringLiteral("/a/"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(platform::JoinPath(QStringLiteral("/"), QStringLiteral("b")), QStringLiteral("/b"));
    // An empty folder adds no separator, as "/b" would point to the root.
    EXPECT_EQ(platform::JoinPath(QString(), QStringLiteral("b")), QStringLiteral("b"));
}
