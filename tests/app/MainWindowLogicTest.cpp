// The window-free rules of the main window: time texts, the rate slider,
// the gauge's hold limits, the position label's second, the keys, the
// command line and the start-up texts.
#include "app/CommandLine.h"
#include "app/KeyCommands.h"
#include "app/PlaybackRate.h"
#include "app/ShownSecond.h"
#include "app/StartupMessages.h"
#include "app/TimeText.h"

#include <gtest/gtest.h>

#include <ostream>

// Makes gtest print a QString as quoted text when a comparison fails. It stays outside the unnamed
// namespace so that argument-dependent lookup finds it through QString, a global type.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace
{

// Hours do not wrap at a day and their field grows when needed: 360000 s is 100 hours and gives
// "100:00:00". The other rows sit at the carries, such as 59 to 60 and 3599 s.
TEST(TimeText, FieldsOfWholeSeconds)
{
    const struct {
        qint32 seconds;
        const char *text;
    } cases[] = {
        {0, "00:00:00"},    {59, "00:00:59"},    {60, "00:01:00"},      {3599, "00:59:59"},
        {3661, "01:01:01"}, {86399, "23:59:59"}, {360000, "100:00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(app::TimeText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

// Milliseconds become whole seconds, rounded down. A negative time counts as 0, and a result
// beyond 32 bits stops at the maximum.
TEST(TimeText, WholeSecondsTruncateAndClamp)
{
    EXPECT_EQ(app::WholeSeconds(999), 0);
    EXPECT_EQ(app::WholeSeconds(1000), 1);
    EXPECT_EQ(app::WholeSeconds(-1), 0);
    // 2^60 ms is about 1.15e15 s, far above what a qint32 holds; a plain cast would give an
    // arbitrary looking time.
    EXPECT_EQ(app::WholeSeconds(qint64(1) << 60), 2147483647);
}

// Positions 1 to 10 share the five rates 0.5 to 0.9 in pairs, and the thumb goes to the odd one:
// position 6 gives rate 7 and thumb 5. From 11 on each position has its own rate, one less than
// itself in tenths, so 15 gives 14, which is 1.4.
TEST(RateSlider, RateAndSnapForEveryPosition)
{
    // position -> (rate in tenths, position the thumb belongs at)
    const struct {
        int position, rate, thumb;
    } cases[] = {
        {1, 5, 1},    {2, 5, 1},    {3, 6, 3}, {4, 6, 3},  {5, 7, 5},    {6, 7, 5},
        {7, 8, 7},    {8, 8, 7},    {9, 9, 9}, {10, 9, 9}, {11, 10, 11}, {12, 11, 12},
        {15, 14, 15}, {21, 20, 21}, {0, 5, 1}, {-7, 5, 1}, {22, 20, 21}, // outside the range: the nearest end
    };
    for (const auto &c : cases) {
        const app::RateChoice choice = app::RateForSliderPosition(c.position);
        EXPECT_EQ(choice.rate, c.rate) << "position " << c.position;
        EXPECT_EQ(choice.thumb, c.thumb) << "position " << c.position;
    }
}

// The limit is 20 ticks divided by the rate and cut to a whole number: rate 15 is 1.5, and 20 /
// 1.5 = 13.3 gives 13. At rate 8 the nearest float to 0.8 is slightly larger than 0.8, so the
// unrounded quotient lies just below 25 and is cut to 24.
TEST(RateSlider, HoldLimitPerRate)
{
    // tenths 5..20 -> ticks; 8 must give 24 although 20 / 0.8f rounds to 25 in float
    const int expected[] = {40, 33, 28, 24, 22, 20, 18, 16, 15, 14, 13, 12, 11, 11, 10, 10};
    for (int rate = 5; rate <= 20; ++rate)
        EXPECT_EQ(app::HoldLimitForRate(rate), expected[rate - 5]) << "rate " << rate;
    // Rate 0 gets the limit of normal speed instead of a division by zero. Rate 400 would give 20
    // / 40 = 0.5, cut to 0, but the limit never goes below one tick here.
    EXPECT_EQ(app::HoldLimitForRate(0), 20);
    EXPECT_EQ(app::HoldLimitForRate(400), 1);
}

// Rates are whole tenths, so 6 reads "0.6". Volume and brightness are padded on the left to at
// least three characters, and brightness carries a sign even at 0.
TEST(RateSlider, LabelTexts)
{
    EXPECT_EQ(app::RateText(6), u"0.6"_qs);
    EXPECT_EQ(app::RateText(10), u"1.0"_qs);
    EXPECT_EQ(app::RateText(20), u"2.0"_qs);
    EXPECT_EQ(app::VolumeText(7), u"  7"_qs);
    EXPECT_EQ(app::VolumeText(100), u"100"_qs);
    EXPECT_EQ(app::BrightnessText(0), u" +0"_qs);
    EXPECT_EQ(app::BrightnessText(-255), u"-255"_qs);
    EXPECT_EQ(app::BrightnessText(40), u"+40"_qs);
    EXPECT_FLOAT_EQ(app::PlayerRate(5), 0.5f);
}

// Update returns true when the label has to be written: the second differs from the one shown, or
// the caller forces it. Each call builds on the state the earlier ones left, so the order of the
// lines matters.
TEST(ShownSecond, LabelWrittenOnlyWhenTheSecondChanges)
{
    app::ShownSecond shown;
    EXPECT_TRUE(shown.Update(0, true)); // the forced write of start-up
    int writes = 0;
    // Twenty calls: 0 to 900 ms are still second 0, which the forced write has shown, 1000 ms
    // changes it to 1, and 1100 to 1900 ms stay there.
    for (qint64 ms = 0; ms <= 1900; ms += 100)
        writes += shown.Update(ms, false) ? 1 : 0;
    EXPECT_EQ(writes, 1); // at 1000 ms only
    EXPECT_EQ(shown.Second(), 1);
    EXPECT_FALSE(shown.Update(1500, false));
    EXPECT_TRUE(shown.Update(1500, true));
    // Reset goes back to second 0 and reports whether that changed anything, so the second call in
    // a row returns false.
    EXPECT_TRUE(shown.Reset());
    EXPECT_EQ(shown.Second(), 0);
    EXPECT_FALSE(shown.Reset());
    EXPECT_TRUE(shown.Update(61000, false));
    EXPECT_EQ(shown.Second(), 61);
}

// A key counts only with the modifiers meant for it; any other combination in the table gives
// None, such as Ctrl+Left or Shift+X. The keypad flag is ignored, so Shift+Right on the keypad is
// still Forward10. Shift picks the longer step for the arrows and the other direction for J.
TEST(KeyCommands, KeysAndModifiers)
{
    using app::KeyCommand;
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        KeyCommand command;
    } cases[] = {
        {Qt::Key_Space, Qt::NoModifier, KeyCommand::PlayPause},
        {Qt::Key_Left, Qt::NoModifier, KeyCommand::Back1},
        {Qt::Key_Right, Qt::NoModifier, KeyCommand::Forward1},
        {Qt::Key_Left, Qt::ShiftModifier, KeyCommand::Back10},
        {Qt::Key_Right, Qt::ShiftModifier | Qt::KeypadModifier, KeyCommand::Forward10},
        {Qt::Key_PageUp, Qt::NoModifier, KeyCommand::Previous},
        {Qt::Key_PageDown, Qt::NoModifier, KeyCommand::Next},
        {Qt::Key_Left, Qt::ControlModifier, KeyCommand::None},
        {Qt::Key_Space, Qt::AltModifier, KeyCommand::None},
        {Qt::Key_PageDown, Qt::ShiftModifier, KeyCommand::None},
        {Qt::Key_J, Qt::NoModifier, KeyCommand::NextJolt},
        {Qt::Key_J, Qt::ShiftModifier, KeyCommand::PreviousJolt},
        {Qt::Key_J, Qt::ControlModifier, KeyCommand::None},
        {Qt::Key_X, Qt::NoModifier, KeyCommand::Export},
        {Qt::Key_X, Qt::ShiftModifier, KeyCommand::None},
        {Qt::Key_Period, Qt::NoModifier, KeyCommand::FrameForward},
        {Qt::Key_Comma, Qt::NoModifier, KeyCommand::FrameBack},
        {Qt::Key_Up, Qt::NoModifier, KeyCommand::VolumeUp},
        {Qt::Key_Down, Qt::KeypadModifier, KeyCommand::VolumeDown},
        {Qt::Key_Up, Qt::ShiftModifier, KeyCommand::None},
        {Qt::Key_M, Qt::NoModifier, KeyCommand::Mute},
        {Qt::Key_BracketLeft, Qt::NoModifier, KeyCommand::RateDown},
        // Typed characters count whatever the keyboard needs to type them.
        {Qt::Key_BracketRight, Qt::ShiftModifier, KeyCommand::RateUp},
        {Qt::Key_Question, Qt::ShiftModifier, KeyCommand::KeyList},
        {Qt::Key_F1, Qt::NoModifier, KeyCommand::KeyList},
        {Qt::Key_Backspace, Qt::NoModifier, KeyCommand::RateNormal},
        {Qt::Key_O, Qt::ControlModifier, KeyCommand::OpenFolder},
        {Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier, KeyCommand::None},
        {Qt::Key_O, Qt::NoModifier, KeyCommand::None},
        {Qt::Key_F11, Qt::NoModifier, KeyCommand::FullScreen},
        {Qt::Key_Escape, Qt::NoModifier, KeyCommand::LeaveFullScreen},
        {Qt::Key_Return, Qt::AltModifier, KeyCommand::FullScreen},
        {Qt::Key_Return, Qt::NoModifier, KeyCommand::None},
        {Qt::Key_0, Qt::NoModifier, KeyCommand::ZoomReset},
        {Qt::Key_Period, Qt::ControlModifier, KeyCommand::None},
    };
    for (const auto &c : cases)
        EXPECT_EQ(app::CommandForKey(c.key, c.modifiers), c.command) << "key " << c.key;
}

// The first plain argument is the path, and a second one is an error that still leaves the first
// in place. After "--" an argument is a name even if it starts with a dash. An empty argument is
// an error, while no argument at all is not.
TEST(CommandLine, FolderHelpVersionAndErrors)
{
    const struct {
        QStringList arguments;
        const char *path;
        bool help, version;
        bool error;
    } cases[] = {
        {{}, "", false, false, false},
        {{u"/media/card"_qs}, "/media/card", false, false, false},
        {{u"--help"_qs}, "", true, false, false},
        {{u"-h"_qs}, "", true, false, false},
        {{u"--version"_qs}, "", false, true, false},
        {{u"--"_qs, u"-odd"_qs}, "-odd", false, false, false},
        {{u"-"_qs}, "-", false, false, false}, // a lone dash is a name
        {{u"--frobnicate"_qs}, "", false, false, true},
        {{u"a"_qs, u"b"_qs}, "a", false, false, true},
        {{u""_qs}, "", false, false, true},
    };
    for (const auto &c : cases) {
        const app::CommandLine line = app::ParseCommandLine(c.arguments);
        const QString what = c.arguments.join(u' ');
        EXPECT_EQ(line.path, QString::fromLatin1(c.path)) << what.toStdString();
        EXPECT_EQ(line.help, c.help) << what.toStdString();
        EXPECT_EQ(line.version, c.version) << what.toStdString();
        // Only the presence of an error text is compared, so its wording can change freely.
        EXPECT_EQ(!line.error.isEmpty(), c.error) << what.toStdString();
    }
    // True for arguments that are settled by printing something: help, version or an error,
    // wherever they stand in the list.
    EXPECT_TRUE(app::AnsweredWithoutWindow({u"x"_qs, u"--version"_qs}));
    EXPECT_TRUE(app::AnsweredWithoutWindow({u"--frobnicate"_qs}));
    // -platform and its value are options of Qt itself. They must be passed over here, or they
    // would count as an unknown option and a surplus path.
    EXPECT_FALSE(app::AnsweredWithoutWindow({u"-platform"_qs, u"offscreen"_qs, u"/card"_qs}));
    // Behind "--" the text --help is a file name, so a window is needed.
    EXPECT_FALSE(app::AnsweredWithoutWindow({u"--"_qs, u"--help"_qs}));
    EXPECT_TRUE(app::UsageText(u"dashplay"_qs).startsWith(u"usage: dashplay [FOLDER | FILE]\n"_qs));
}

// The codes -1, -2 and -3 have a text of their own; the others tried, success among them, give an
// empty name. The description's name is the program's file name without folder and .exe, plus
// .xml.
TEST(StartupMessages, ComponentTextsAndDescriptionName)
{
    EXPECT_EQ(app::ComponentErrorTextName(-1), u"src_filter_error"_qs);
    EXPECT_EQ(app::ComponentErrorTextName(-2), u"video_codec_error"_qs);
    EXPECT_EQ(app::ComponentErrorTextName(-3), u"audio_codec_error"_qs);
    for (int quiet : {1, 0, -4, -5})
        EXPECT_TRUE(app::ComponentErrorTextName(quiet).isEmpty()) << quiet;
    EXPECT_EQ(app::DescriptionFileName(u"/opt/dp/bin/dashplay"_qs), u"dashplay.xml"_qs);
    EXPECT_EQ(app::DescriptionFileName(u"C:/dp/dashplay.exe"_qs), u"dashplay.xml"_qs);
}

} // namespace
