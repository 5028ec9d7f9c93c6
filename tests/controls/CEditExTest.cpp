/*
 * Drives a number box with spin arrows through simulated clicks and key presses and checks the
 * text it ends up with. The fixture puts the box in a shown dialog and attaches a Recorder that
 * keeps the change reports. Spin tests start through SpinBetween, which turns spin mode on before
 * it sets a number, because outside spin mode the number is ignored. Change reports are posted, so
 * a test that counts them has to run the event loop first.
 */
#include "controls/CEditEx.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

using controls::CEditEx;

namespace
{

struct Recorder : controls::ControlEventSink {
    std::vector<controls::ControlEvent> events;
    void OnControlEvent(const controls::ControlEvent &event) override { events.push_back(event); }
};

class EditEx : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog.resize(200, 60);
        edit = new CEditEx(&dialog, 0xE203);
        edit->setGeometry(10, 10, 100, 20);
        edit->SetEventSink(&recorder);
        dialog.show();
        // A failed ASSERT in SetUp keeps the test body from running against a window that never
        // appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }

    // A failed ASSERT in here ends only this helper; the calling test carries on.
    void SpinBetween(int minimum, int maximum, int start)
    {
        edit->SetSpinMode(true);
        edit->SetSpinLimits(minimum, maximum);
        edit->SetSpinNumber(start);
        // Catches a start outside the limits, which SetSpinNumber would drop without a word.
        ASSERT_EQ(edit->GetWindowText(), QString::number(start));
    }

    QWidget dialog;
    // Owned by the dialog as its Qt parent. A test may still delete it early, since a dying child
    // takes itself off the parent's list.
    CEditEx *edit = nullptr;
    Recorder recorder;
};

TEST_F(EditEx, LayoutWithAndWithoutSpin)
{
    EXPECT_EQ(edit->EditArea(), QRect(0, 0, 100, 20));
    // The spin area is a square as wide as the box is high, at the right end: 100 - 20 = 80. It is
    // worked out even while spin mode is off.
    EXPECT_EQ(edit->SpinArea(), QRect(80, 0, 20, 20));
    EXPECT_EQ(edit->Edit()->geometry(), QRect(0, 0, 100, 20));
    EXPECT_FALSE(edit->SpinButtons()->isVisible());
    edit->SetSpinMode(true);
    EXPECT_EQ(edit->Edit()->geometry(), QRect(0, 0, 80, 20));
    EXPECT_TRUE(edit->SpinButtons()->isVisible());
    EXPECT_EQ(edit->SpinButtons()->geometry(), QRect(80, 0, 20, 20));
    // A height of 30 makes the square 30 wide, which leaves 60 - 30 = 30 for the text.
    edit->resize(60, 30);
    EXPECT_EQ(edit->SpinArea(), QRect(30, 0, 30, 30));
    EXPECT_EQ(edit->Edit()->geometry(), QRect(0, 0, 30, 30));
    edit->SetWindowText(QStringLiteral("42"));
    edit->grab().save(QStringLiteral("/tmp/ctla-editex-spin.png"));
}

TEST_F(EditEx, ArrowsCountWithinTheLimits)
{
    SpinBetween(1, 10, 9);
    QTest::mouseClick(edit->UpButton(), Qt::LeftButton);
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("10"));
    QTest::mouseClick(edit->UpButton(), Qt::LeftButton); // at the maximum: ignored
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("10"));
    QTest::mouseClick(edit->DownButton(), Qt::LeftButton);
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("9"));
    edit->SetSpinNumber(1);
    QTest::mouseClick(edit->DownButton(), Qt::LeftButton); // at the minimum: ignored
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("1"));
}

TEST_F(EditEx, ArrowKeysCountToo)
{
    SpinBetween(-2, 2, 0);
    edit->Edit()->setFocus();
    // From 0 the presses give -1 and -2; the third would give -3 and is dropped, not wrapped round
    // to 2.
    QTest::keyClick(edit->Edit(), Qt::Key_Down);
    QTest::keyClick(edit->Edit(), Qt::Key_Down);
    QTest::keyClick(edit->Edit(), Qt::Key_Down);
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("-2"));
    QTest::keyClick(edit->Edit(), Qt::Key_Up);
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("-1"));
}

TEST_F(EditEx, ArrowsStartFromTheTypedNumber)
{
    struct Case {
        const char *typed;
        bool up;
        const char *expected;
    };
    // The eleven-digit number does not fit a 32-bit int; the click has to leave such text alone,
    // not clamp it to 20.
    const Case cases[] = {
        {"5", true, "6"},
        {" 7kg", false, "6"},  // the leading number counts
        {"", true, "1"},       // no number is 0
        {"abc", false, "abc"}, // 0 - 1 leaves the limits
        {"99999999999", false, "99999999999"},
        {"+3", true, "4"},
    };
    SpinBetween(0, 20, 0);
    for (const Case &c : cases) {
        edit->SetWindowText(QString::fromUtf8(c.typed));
        QTest::mouseClick(c.up ? edit->UpButton() : edit->DownButton(), Qt::LeftButton);
        EXPECT_EQ(edit->GetWindowText(), QString::fromUtf8(c.expected)) << c.typed;
    }
}

TEST_F(EditEx, SetSpinNumberOnlyInSpinModeAndWithinLimits)
{
    edit->SetSpinLimits(1, 10);
    // No number can produce this text, so finding it unchanged shows that a call was refused. The
    // limits set before spin mode was on still count afterwards.
    edit->SetWindowText(QStringLiteral("x"));
    edit->SetSpinNumber(5); // not in spin mode
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("x"));
    edit->SetSpinMode(true);
    edit->SetSpinNumber(11);
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("x"));
    edit->SetSpinNumber(0);
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("x"));
    edit->SetSpinNumber(10);
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("10"));
}

TEST_F(EditEx, EachChangeIsReportedOnceWithTheEditBox)
{
    edit->Edit()->setFocus();
    QTest::keyClicks(edit->Edit(), QStringLiteral("ab"));
    EXPECT_TRUE(recorder.events.empty()); // posted, not sent
    QCoreApplication::processEvents();
    ASSERT_EQ(recorder.events.size(), 2u);
    for (const auto &event : recorder.events) {
        EXPECT_EQ(event.number, 0xE203);
        EXPECT_EQ(event.code, controls::kNotifyEditChanged);
        // The source is the whole control, not the inner line edit where the typing happens.
        EXPECT_EQ(event.source, edit);
    }
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("ab"));
    // Spinning changes the text as well.
    SpinBetween(0, 5, 2);
    QTest::mouseClick(edit->UpButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // Two typed letters, one change from "ab" to "2" in SpinBetween and one from "2" to "3" by the
    // click make 4. Setting mode and limits adds none.
    EXPECT_EQ(recorder.events.size(), 4u);
}

TEST_F(EditEx, ReportStillQueuedWhenTheBoxGoesIsDropped)
{
    edit->SetWindowText(QStringLiteral("gone"));
    // The report must die with the box, or the sink would get an event whose source points to a
    // deleted object.
    delete edit;
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(EditEx, TextSettingsGoToTheInnerEdit)
{
    edit->SetReadOnly(true);
    EXPECT_TRUE(edit->Edit()->isReadOnly());
    edit->SetPasswordChar(QLatin1Char('*'));
    EXPECT_EQ(edit->Edit()->echoMode(), QLineEdit::Password);
    // A null character switches password mode off again.
    edit->SetPasswordChar(QChar());
    EXPECT_EQ(edit->Edit()->echoMode(), QLineEdit::Normal);
    // QLineEdit ignores typed keys while read-only, so this has to come before the limit is tried
    // by typing.
    edit->SetReadOnly(false);
    edit->SetLimitText(3);
    edit->Edit()->setFocus();
    QTest::keyClicks(edit->Edit(), QStringLiteral("abcdef"));
    EXPECT_EQ(edit->GetWindowText(), QStringLiteral("abc"));
}

} // namespace
