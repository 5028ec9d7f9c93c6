#include "TestSupport.h"

#include <gtest/gtest.h>

using testsupport::RunCli;

TEST(CliUsage, UnknownOrMissingCommandPrintsUsageAndFails)
{
    for (const QStringList &args : {QStringList{}, QStringList{QStringLiteral("no-such-command")}}) {
        const auto r = RunCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.startsWith("usage: dashplay-cli"));
    }
}

TEST(Player, SaysPlainlyThatItIsNotBuiltYet)
{
    const auto r = testsupport::Run(testsupport::BinPath(QStringLiteral("dashplay")), {});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains("not built yet"));
}
