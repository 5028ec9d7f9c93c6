// Every command answers --help with its usage on stdout and a wrong option
// with one line on stderr that starts with its name.
#include "TestSupport.h"

#include <gtest/gtest.h>

using testsupport::RunCli;

namespace
{

// Checks the command line's help and its answer to an unknown option from one table, so a command
// is covered by adding a row. One test asks each listed command for its help and looks for the
// row's texts in it; the other gives each an option that does not exist. Both put the command's
// name in the failure trace, since the loops share their checks.
struct Command {
    const char *name;
    std::vector<const char *> mentions; // what its help must name
};

const Command kCommands[] = {
    {"pack", {"pack build DIR OUT", "pack list PACK", "--page"}},
    {"xml", {"xml --pack PACK NAME"}},
    {"lines", {"--base", "--pulse"}},
    {"scan", {"--pattern PATTERN", "--ext TEXT", "--events", "year_start"}},
    {"card",
     {"card default DIR", "card format TARGET", "--yes", "vehicle_number", "sensitivity", "word63",
      "audio_recording", "speaker_volume", "video_quality", "speed_flag"}},
    {"make-sample",
     {"--seconds N", "--files N", "--layout", "--codec", "--audio", "--size WxH", "--fps", "--bitrate",
      "--kind", "--start", "--route", "--pulse", "--no-gps", "--cut-at"}},
    {"info", {"info FILE"}},
    {"repair", {"--reference HEALTHY"}},
    {"track", {"track FILE...", "track --trip N DIR", "--format", "--pulse", "--gap"}},
    {"trips", {"trips DIR", "--gap SECONDS", "--format"}},
    {"report", {"--at SECONDS", "--address-url TEMPLATE", "--pack PACK"}},
    {"skin", {"skin render PACK NAME OUT.png", "skin lint PACK", "--screen WxH"}},
    {"snapshot", {"--at SECONDS", "--pack PACK"}},
    {"export",
     {"--from SECONDS", "--to SECONDS", "--video", "--package", "--address-url TEMPLATE", "--mph",
      "--tsa-url URL", "--exported-by NAME", "--notes TEXT"}},
    {"verify", {"--originals DIR", "--key FINGERPRINT"}},
    {"import", {"import CARD ARCHIVE"}},
};

TEST(CliHelp, EveryCommandAnswersHelpOnStdout)
{
    for (const Command &c : kCommands) {
        SCOPED_TRACE(c.name);
        const auto r = RunCli({QString::fromLatin1(c.name), QStringLiteral("--help")});
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        EXPECT_TRUE(r.out.startsWith("usage: dashplay-cli " + QByteArray(c.name))) << r.out.constData();
        EXPECT_TRUE(r.out.contains("--help"));
        // The texts are searched for anywhere in the help, so its wording and order may change as
        // long as these options and forms stay named.
        for (const char *text : c.mentions)
            EXPECT_TRUE(r.out.contains(text)) << text;
        // The short form must print the very same bytes, not just similar help.
        EXPECT_EQ(RunCli({QString::fromLatin1(c.name), QStringLiteral("-h")}).out, r.out);
    }
}

TEST(CliHelp, AWrongOptionIsOneLineStartingWithTheCommand)
{
    for (const Command &c : kCommands) {
        SCOPED_TRACE(c.name);
        const auto r = RunCli({QString::fromLatin1(c.name), QStringLiteral("--no-such-option")});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_TRUE(r.err.startsWith(QByteArray(c.name) + ": unknown option --no-such-option"))
            << r.err.constData();
        // One newline means the message stands alone, without the usage text after it.
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
    }
}

} // namespace
