// Checksum lists as sha256sum writes and reads them: escaped names, both
// modes, CR LF line ends, and what is no checksum line.

#include "evidence/Sha256Sums.h"

#include <gtest/gtest.h>

namespace
{

const QByteArray kHash(64, 'a');

TEST(Sha256SumsTest, NamesThatNeedEscapesComeBackAsWritten)
{
    // "odd\rname\r" once broke the round trip: a carriage return at the end
    // of a name was taken for a CR LF line end.
    for (const QString &name :
         {QStringLiteral("clip_1.0-3.0s.MP4"), QStringLiteral("back\\slash"), QStringLiteral("line\nbreak"),
          QStringLiteral("odd\rname\r"), QStringLiteral("blank at end ")}) {
        std::vector<evidence::SumLine> lines;
        QString error;
        ASSERT_TRUE(evidence::ParseSha256Sums(evidence::Sha256SumsLine(kHash, name), lines, error))
            << error.toStdString();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].name, name);
        EXPECT_EQ(lines[0].sha256, kHash);
    }
}

TEST(Sha256SumsTest, ReadsWhatSha256sumReadsAndNamesTheLineOfAnythingElse)
{
    const struct {
        const char *what;
        QByteArray text;
        int lines; // -1: refused
        const char *error;
    } cases[] = {
        {"text and binary mode, a comment, a blank line",
         kHash + "  a.MP4\n# note\n\n" + QByteArray(64, 'B') + " *b.MP4\n", 2, ""},
        {"CR LF line ends", kHash + "  a.MP4\r\n" + kHash + "  b.MP4\r\n", 2, ""},
        {"a short hash", QByteArray(63, 'a') + "  a.MP4\n", -1, "line 1 is no checksum line"},
        {"no name", kHash + "  \n", -1, "line 1 is no checksum line"},
        {"one blank only", kHash + " a.MP4\n", -1, "line 1 is no checksum line"},
        {"not hex", QByteArray(64, 'g') + "  a.MP4\n", -1, "line 1 is no checksum line"},
        {"an unknown escape", "# c\n\\" + kHash + "  a\\tb\n", -1, "line 2 has an unknown escape"},
    };
    for (const auto &c : cases) {
        std::vector<evidence::SumLine> lines;
        QString error;
        const bool ok = evidence::ParseSha256Sums(c.text, lines, error);
        EXPECT_EQ(ok, c.lines >= 0) << c.what;
        if (ok) {
            EXPECT_EQ(int(lines.size()), c.lines) << c.what;
        }
        EXPECT_EQ(error.toStdString(), c.error) << c.what;
    }
}

} // namespace
