/*
 * Feeds tagged text lines to the lines command, through stdin or a file, and compares the printed
 * JSON with fixed expectations. One shared input goes through the model parser with and without
 * --pulse and through the base parser, so the differences between them show up line by line. The
 * fixture sets the time zone before each test and clears the environment afterwards. The last test
 * checks that bad input yields an error and no partial output.
 */
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::RunCli;

namespace
{

// A line is a decimal tag, a tab and the text, where \xHH stands for one byte and a doubled
// backslash for a single one. The C++ literal doubles them again. This lets the M line carry a
// zero byte.
const QByteArray kInput = "1000\tG$GPRMC,123519,A,4807.038,S,01131.000,W,022.4,084.4,230394,003.1,W*6A\n"
                          "1100\tM\\x80\\x00\\xff\n"
                          "-5\tP$230394 123519 045.50\n"
                          "1200\tG$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n"
                          "1300\tG$GPRMC,1,A,1e99,N,2,E,3,4,010100\n"
                          "1400\tback\\\\slash\n";

const QByteArray kGps =
    "{\"tag\":1000,\"result\":1,\"kind\":\"gps\",\"year\":94,\"month\":3,\"day\":23,\"hour\":12,"
    "\"minute\":35,\"second\":19,\"valid\":1,\"latitude\":-4807.038,\"longitude\":-1131,"
    "\"speed\":41.4848,\"course\":84.4,\"time\":764426119}\n";
// 1e99 is a number but too large for a 32-bit float, so latitude becomes 0 and valid 0 although
// the status field says A. The other fields survive: 3 knots give 5.556, and year 00 counts as
// 2000 in the time.
const QByteArray kNonFinite =
    "{\"tag\":1300,\"result\":1,\"kind\":\"gps\",\"year\":0,\"month\":1,\"day\":1,"
    "\"hour\":1,\"minute\":0,\"second\":0,\"valid\":0,\"latitude\":0,\"longitude\":2,"
    "\"speed\":5.556,\"course\":4,\"time\":946688400}\n";
const QByteArray kBackslash = "{\"tag\":1400,\"result\":0,\"kind\":\"none\"}\n";

class CliLines : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pulse instant is local time; fix the zone for the expectations.
        qputenv("TZ", "Europe/Berlin");
    }
    // Clears LC_ALL here as well, so the locale test leaves nothing behind even when an assertion
    // ends it early.
    void TearDown() override
    {
        qunsetenv("TZ");
        qunsetenv("LC_ALL");
    }
};

} // namespace

TEST_F(CliLines, ModelParserWithPulseSwitch)
{
    const auto r = RunCli({QStringLiteral("lines"), QStringLiteral("--pulse")}, kInput);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty());
    EXPECT_EQ(r.out, kGps +
                         "{\"tag\":1100,\"result\":1,\"kind\":\"gsensor\",\"x\":0,\"y\":640,\"z\":-635}\n" +
                         "{\"tag\":-5,\"result\":1,\"kind\":\"pulse\",\"time\":764422519,\"speed\":45.5,"
                         "\"valid\":1}\n" +
                         "{\"tag\":1200,\"result\":0,\"kind\":\"none\"}\n" + kNonFinite + kBackslash);
}

TEST_F(CliLines, BaseParserAndSwitchOff)
{
    const auto base = RunCli({QStringLiteral("lines"), QStringLiteral("--base")}, kInput);
    EXPECT_EQ(base.status, 0) << base.err.toStdString();
    const QList<QByteArray> lines = base.out.split('\n');
    // Six result lines plus the empty piece after the last newline. The indexing below needs this
    // to hold.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[1], "{\"tag\":1100,\"result\":1,\"kind\":\"gsensor\",\"x\":0,\"y\":128,\"z\":-127}");
    EXPECT_EQ(lines[2], "{\"tag\":-5,\"result\":0,\"kind\":\"none\"}");
    // Any line starting with G is an RMC sentence for the base parser: the
    // GGA fields land where RMC keeps status, latitude ... and the date.
    EXPECT_TRUE(lines[3].startsWith("{\"tag\":1200,\"result\":1,\"kind\":\"gps\",\"year\":"))
        << lines[3].toStdString();

    // Without --pulse the model parser still prints a row for the P line, but reports it as not
    // understood.
    const auto off = RunCli({QStringLiteral("lines")}, kInput);
    EXPECT_EQ(off.status, 0);
    EXPECT_EQ(off.out.split('\n').value(2), "{\"tag\":-5,\"result\":0,\"kind\":\"none\"}");
}

TEST_F(CliLines, ReadsAFileAndPrintsTheSameUnderACommaDecimalLocale)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("lines.tsv")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kInput.left(kInput.indexOf('\n') + 1));
    file.close();
    qputenv("LC_ALL", "de_DE.UTF-8");
    const auto r = RunCli({QStringLiteral("lines"), file.fileName()});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, kGps);
    // The same line without its newline: an unterminated last line must still be parsed.
    const auto dash =
        RunCli({QStringLiteral("lines"), QStringLiteral("-")}, kInput.left(kInput.indexOf('\n')));
    EXPECT_EQ(dash.out, kGps);
}

// Status 1 stands for input that cannot be read or parsed, status 2 for a wrong command line. In
// the "bad escape" case the first line is good, yet stdout must stay empty, so no result may be
// printed until the whole input has been accepted. The tag 2147483648 is one more than a 32-bit
// int can hold.
TEST_F(CliLines, BadInputFailsWithOneLineAndNoOutput)
{
    struct Case {
        const char *what;
        QStringList args;
        QByteArray input;
        int status;
    } cases[] = {
        {"no tab", {QStringLiteral("lines")}, "1000 G$GPRMC\n", 1},
        {"tag not a number", {QStringLiteral("lines")}, "12x\tM\n", 1},
        {"tag out of range", {QStringLiteral("lines")}, "2147483648\tM\n", 1},
        {"bad escape", {QStringLiteral("lines")}, "1\tok\n2\tM\\x8\n", 1},
        {"unknown escape", {QStringLiteral("lines")}, "1\t\\n\n", 1},
        {"unknown option", {QStringLiteral("lines"), QStringLiteral("--fast")}, "", 2},
        {"two files", {QStringLiteral("lines"), QStringLiteral("a"), QStringLiteral("b")}, "", 2},
        {"pulse with base",
         {QStringLiteral("lines"), QStringLiteral("--base"), QStringLiteral("--pulse")},
         "",
         2},
        {"missing file", {QStringLiteral("lines"), QStringLiteral("/nonexistent/lines.tsv")}, "", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = RunCli(c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
}
