// The main window's start-up: every failure path, the password dialogs of
// the shipped skin driven with real events, a skin without a player, and the
// settings it writes back when it goes.
#include "MainWindowTestSupport.h"

#include "controls/CEditEx.h"
#include "drivingdata/views/CGSensorGraph.h"
#include "drivingdata/views/CSpeedCtrl.h"
#include "lock/PasswordDigest.h"
#include "lock/dialogs/CAuthDlg.h"
#include "lock/dialogs/CSetDlg.h"
#include "skin/CSkinPackStore.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace
{

using namespace apptest;
using app::StartupOutcome;

// Both texts are written out in full, line break included, so that a change to what the user reads
// shows up as a failure.
const char kDescriptionMissing[] = "Fail to load xml file.\nReinstall program, please.";
const char kSkinMissing[] = "Fail to load skin(qor) file.\nReinstall program, please.";

// The file is closed when the function returns, so its bytes are written out before the caller
// passes the path on. The folder must exist already, since opening a file does not create one.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Acts on the modal dialogs of the start-up as they come up, one step per
// dialog: each step gets the active modal dialog and does what a user would.
class DialogScript
{
public:
    using Step = std::function<void(skin::CSkinDialog &)>;

    // The script has to be built before the window is started. A modal dialog holds up the start
    // until it is closed, and only the timer, which runs in the dialog's own event loop, can then
    // still act on it.
    explicit DialogScript(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }
    // Done() counts the steps that were used, while Seen() names each dialog that was handled,
    // including those for which no step was left.
    int Done() const { return m_done; }
    QStringList Seen() const { return m_seen; }

private:
    void Poll()
    {
        auto *dialog = qobject_cast<skin::CSkinDialog *>(QApplication::activeModalWidget());
        // Nothing is done while no skin dialog is modal, while the current one is not yet visible,
        // or when it has already been handled. The timer fires again every 20 ms, and without the
        // check against m_last it would use up the next step on the same dialog.
        if (!dialog || dialog == m_last || !dialog->isVisible())
            return;
        // The dialog is noted before its step runs, so that a timer event arriving during the
        // step's own key and mouse events does not handle it twice.
        m_last = dialog;
        m_seen.append(QString::fromLatin1(dialog->metaObject()->className()));
        // The counter goes up before the step is called, so a dialog that appears while the step
        // is still running gets the following one. A dialog beyond the script is rejected, which
        // lets the start return and the test fail on its checks and not hang.
        if (m_done < int(m_steps.size()))
            m_steps[size_t(m_done++)](*dialog);
        else
            dialog->reject();
    }

    std::vector<Step> m_steps;
    int m_done = 0;
    QStringList m_seen;
    // A QPointer becomes null when the dialog is deleted. A later dialog that happens to be placed
    // at the same address is therefore still taken as a new one.
    QPointer<skin::CSkinDialog> m_last;
    QTimer m_timer;
};

// The keys go to the line edit inside the control and pass through its normal input handling, as
// they would for a user. If the box is missing, the assertion records a failure and returns before
// anything is typed.
void Type(skin::CSkinDialog &dialog, const char *box, const QString &text)
{
    auto *edit = dialog.GetControlAs<controls::CEditEx>(skin::kKindEditBox, QString::fromLatin1(box));
    ASSERT_NE(edit, nullptr) << box;
    edit->Edit()->setFocus();
    QTest::keyClicks(edit->Edit(), text);
}

void Press(skin::CSkinDialog &dialog, const char *button)
{
    QWidget *control = dialog.GetControl(skin::kKindImgButton, QString::fromLatin1(button));
    ASSERT_NE(control, nullptr) << button;
    QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
}

// The step runs later, from the script's timer, so the lambda holds its own copy of the password.
// Both boxes get the same text, and the cast reports a failure if another dialog has come up.
DialogScript::Step SetPassword(const QString &password)
{
    return [password](skin::CSkinDialog &dialog) {
        EXPECT_NE(qobject_cast<lock::CSetDlg *>(&dialog), nullptr);
        Type(dialog, "n_pw", password);
        Type(dialog, "c_pw", password);
        Press(dialog, "ok");
    };
}

DialogScript::Step EnterPassword(const QString &password)
{
    return [password](skin::CSkinDialog &dialog) {
        EXPECT_NE(qobject_cast<lock::CAuthDlg *>(&dialog), nullptr);
        Type(dialog, "pw", password);
        Press(dialog, "ok");
    };
}

// The kind of dialog is not checked, so this step serves for setting a password as well as for
// entering one.
DialogScript::Step PressCancel()
{
    return [](skin::CSkinDialog &dialog) { Press(dialog, "cancel"); };
}

class MainWindowStartup : public MainWindowTest
{
protected:
    // Starts the window with the password dialogs of the skin.
    std::unique_ptr<app::CVANTO900Dlg> StartLocked(app::MainWindowOptions options = ShippedFiles())
    {
        // The window is returned even when its start has failed and it was never shown, so that a
        // test can read the outcome.
        auto window = std::make_unique<app::CVANTO900Dlg>(std::move(options));
        if (window->EnsureInitialised())
            window->show();
        return window;
    }

    QTemporaryDir m_files;
};

TEST_F(MainWindowStartup, MissingOrEmptyDescriptionEndsWithItsMessage)
{
    for (const QString &path :
         {m_files.filePath(u"missing.xml"_qs), WriteFile(m_files, u"empty.xml"_qs, {})}) {
        // The recorded boxes are cleared for each path, so the count of one below belongs to this
        // round alone.
        m_boxes.shown.clear();
        app::MainWindowOptions options = ShippedFiles();
        options.descriptionPath = path;
        {
            // The inner block destroys the window before the settings are looked at, because it is
            // on its way out that a window writes them back.
            auto window = Start(options);
            EXPECT_EQ(window->Outcome(), StartupOutcome::DescriptionMissing);
            EXPECT_FALSE(window->isVisible());
        }
        ASSERT_EQ(m_boxes.shown.size(), 1u) << path.toStdString();
        EXPECT_EQ(m_boxes.shown[0].text, QString::fromLatin1(kDescriptionMissing));
        EXPECT_EQ(m_boxes.shown[0].caption, u"Error"_qs);
        EXPECT_EQ(m_boxes.shown[0].flags, unsigned(skin::kMbOk | skin::kMbIconError));
        // Nothing was bound, so nothing was written.
        EXPECT_TRUE(QSettings(u"dashplay"_qs, u"dashplay"_qs).allKeys().isEmpty());
    }
}

TEST_F(MainWindowStartup, SkinMissingEndsWithItsMessage)
{
    // No settings described: no skin name.
    const QString bare = WriteFile(m_files, u"bare.xml"_qs,
                                   "<AppRegistry><company>dashplay</company><appliction>dashplay</appliction>"
                                   "</AppRegistry>");
    // Three different causes have to end in the same outcome and message. The case that stores a
    // viewer name comes last, because the stored name would otherwise carry over into the rounds
    // after it.
    struct Case {
        const char *what;
        QString description;
        QString pack;
        QString viewer; // stored "\Xml\Viewer"; empty: the default
    } cases[] = {
        {"no settings described", bare, testsupport::BinPath(u"default.qor"_qs), {}},
        {"no skin pack", testsupport::BinPath(u"dashplay.xml"_qs), m_files.filePath(u"none.qor"_qs), {}},
        {"skin not in the pack", testsupport::BinPath(u"dashplay.xml"_qs),
         testsupport::BinPath(u"default.qor"_qs), u"nothere.xml"_qs},
    };
    for (const Case &c : cases) {
        m_boxes.shown.clear();
        // The store is shared by the whole process. Documents left in it by an earlier round would
        // still be found, and the case without a pack would then start normally.
        CSkinPackStore::Instance().Clear();
        if (!c.viewer.isEmpty())
            Store(u"Xml/Viewer"_qs, c.viewer);
        app::MainWindowOptions options;
        options.descriptionPath = c.description;
        options.skinPackPath = c.pack;
        auto window = Start(options);
        EXPECT_EQ(window->Outcome(), StartupOutcome::SkinMissing) << c.what;
        ASSERT_EQ(m_boxes.shown.size(), 1u) << c.what;
        EXPECT_EQ(m_boxes.shown[0].text, QString::fromLatin1(kSkinMissing)) << c.what;
        EXPECT_EQ(m_boxes.shown[0].caption, u"Error"_qs);
    }
}

// A pack the user names by its full path: one that does not load, and one
// that loads without the pictures beside it (which would draw every window
// black), each say so, naming the pack, and the start ends.
TEST_F(MainWindowStartup, SkinPackNamedByPathThatCannotBeUsedSaysSo)
{
    const QString elsewhere = m_files.filePath(u"elsewhere"_qs);
    // The packs lie in a folder of their own, away from the pictures of the shipped skin. The
    // folder is made first because WriteFile needs it.
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString broken = WriteFile(m_files, u"elsewhere/broken.qor"_qs, "not a skin pack");
    const QString bare = elsewhere + u"/default.qor"_qs; // the shipped pack without its pictures
    ASSERT_TRUE(QFile::copy(testsupport::BinPath(u"default.qor"_qs), bare));
    const struct {
        const char *what;
        QString pack;
        const char *says;
    } cases[] = {
        {"a pack that does not load", broken, "could not be loaded"},
        {"a pack without its pictures", bare, "its pictures were not found"},
    };
    for (const auto &c : cases) {
        m_boxes.shown.clear();
        CSkinPackStore::Instance().Clear();
        // The pack is named through the stored setting, as a user would name it, and the path in
        // the options is emptied below so that it does not take precedence.
        Store(u"Skin"_qs, c.pack);
        app::MainWindowOptions options = ShippedFiles();
        options.skinPackPath.clear(); // the "Skin" setting decides
        auto window = Start(options);
        EXPECT_EQ(window->Outcome(), StartupOutcome::SkinMissing) << c.what;
        ASSERT_EQ(m_boxes.shown.size(), 1u) << c.what;
        EXPECT_TRUE(m_boxes.shown[0].text.contains(c.pack)) << m_boxes.shown[0].text.toStdString();
        EXPECT_TRUE(m_boxes.shown[0].text.contains(QLatin1String(c.says)))
            << m_boxes.shown[0].text.toStdString();
        EXPECT_EQ(m_boxes.shown[0].caption, u"Error"_qs);
    }
}

// With no signature stored, the start asks for a new password and not for an existing one, so a
// single CSetDlg is expected.
TEST_F(MainWindowStartup, FirstStartSetsAPassword)
{
    {
        DialogScript script({SetPassword(u"s3cret"_qs)});
        auto window = StartLocked();
        EXPECT_EQ(window->Outcome(), StartupOutcome::Running);
        EXPECT_EQ(script.Seen(), QStringList{u"lock::CSetDlg"_qs});
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(m_boxes.shown.empty());
        // Stored at once, while the window runs: a kill now keeps it.
        EXPECT_TRUE(CheckPassword(Stored(u"Signature"_qs).toString(), u"s3cret"_qs).accepted);
        ASSERT_TRUE(Click(*window, "close"));
    }
    // The signature is read again after the window has gone, which shows that writing the settings
    // back has not lost or replaced it. The second check shows that upper and lower case count.
    const QString stored = Stored(u"Signature"_qs).toString();
    EXPECT_TRUE(CheckPassword(stored, u"s3cret"_qs).accepted);
    EXPECT_FALSE(CheckPassword(stored, u"S3cret"_qs).accepted);
}

// Cancelling is the user's own choice and not a failure, so it has its own outcome and shows no
// message.
TEST_F(MainWindowStartup, FirstStartCancelledEndsWithoutMessage)
{
    DialogScript script({PressCancel()});
    auto window = StartLocked();
    EXPECT_EQ(window->Outcome(), StartupOutcome::Cancelled);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(m_boxes.shown.empty());
}

TEST_F(MainWindowStartup, WrongPasswordThreeTimesThenCancelKeepsTheSignature)
{
    const QString signature = MakePasswordSignature(u"right"_qs);
    Store(u"Signature"_qs, signature);
    // The answers are for the boxes that follow the wrong passwords. Two retries bring up the
    // password dialog again, and the cancel after the third ends the start, which gives three
    // dialogs and three boxes.
    m_boxes.answers = {skin::kIdRetry, skin::kIdRetry, skin::kIdCancel};
    {
        DialogScript script(
            {EnterPassword(u"wrong1"_qs), EnterPassword(u"wrong2"_qs), EnterPassword(u"wrong3"_qs)});
        auto window = StartLocked();
        EXPECT_EQ(window->Outcome(), StartupOutcome::Cancelled);
        EXPECT_EQ(script.Done(), 3);
    }
    ASSERT_EQ(m_boxes.shown.size(), 3u);
    for (const ShownMessage &m : m_boxes.shown) {
        EXPECT_EQ(m.text, u"The password is not correct.\nTry again?"_qs);
        EXPECT_EQ(m.caption, u"dashplay"_qs);
        EXPECT_EQ(m.flags, unsigned(skin::kMbRetryCancel | skin::kMbIconError));
    }
    // The window was destroyed at the end of the block above, so this compares the setting as it
    // stands after the window has gone.
    EXPECT_EQ(Stored(u"Signature"_qs).toString(), signature);
}

TEST_F(MainWindowStartup, RightPasswordAfterAWrongOneUnlocks)
{
    Store(u"Signature"_qs, MakePasswordSignature(u"right"_qs));
    m_boxes.answers = {skin::kIdRetry};
    DialogScript script({EnterPassword(u"wrong"_qs), EnterPassword(u"right"_qs)});
    auto window = StartLocked();
    EXPECT_EQ(window->Outcome(), StartupOutcome::Running);
    EXPECT_EQ(m_boxes.shown.size(), 1u);
    // Two entries mean that each try brings up a new dialog, since Poll does not record the same
    // one twice in a row.
    EXPECT_EQ(script.Seen(), (QStringList{u"lock::CAuthDlg"_qs, u"lock::CAuthDlg"_qs}));
}

TEST_F(MainWindowStartup, CancelledPasswordDialogEndsWithoutMessage)
{
    Store(u"Signature"_qs, MakePasswordSignature(u"right"_qs));
    DialogScript script({PressCancel()});
    auto window = StartLocked();
    EXPECT_EQ(window->Outcome(), StartupOutcome::Cancelled);
    EXPECT_TRUE(m_boxes.shown.empty());
}

// The stored volume of 30 is taken over, but the stored brightness of 40 is not: the window starts
// at 0, which is 255 on the slider, and 0 is also what it writes back. The speed slider starts at
// 11, which is a rate of 1.0.
TEST_F(MainWindowStartup, BrightnessStartsNeutralAndSettingsAreWrittenBack)
{
    Store(u"Config/Brightness"_qs, 40);
    Store(u"Config/Volume"_qs, 30);
    Store(u"LastOpen"_qs, u"/media/card"_qs);
    {
        auto window = Start();
        ASSERT_EQ(window->Outcome(), StartupOutcome::Running);
        EXPECT_EQ(window->Brightness(), 0);
        EXPECT_EQ(Slider(*window, "brt_slider")->GetValue(), 255);
        EXPECT_EQ(LabelText(*window, "bright"), u" +0"_qs);
        EXPECT_EQ(Slider(*window, "vol_slider")->GetValue(), 30);
        EXPECT_EQ(LabelText(*window, "volume"), u" 30"_qs);
        EXPECT_EQ(Slider(*window, "spd_slider")->GetValue(), 11);
        EXPECT_EQ(LabelText(*window, "speed"), u"1.0"_qs);
        EXPECT_EQ(LabelText(*window, "p_time"), u"00:00:00"_qs);
        EXPECT_EQ(LabelText(*window, "d_time"), u"00:00:00"_qs);
        // The slider may not stop at exactly 80, so the value that comes back is the one expected
        // in the settings.
        const int volume = SlideTo(*window, "vol_slider", 80);
        ASSERT_TRUE(Click(*window, "close"));
        EXPECT_EQ(window->result(), int(skin::kIdOk));
        EXPECT_FALSE(window->isVisible());
        // Written only when the window goes.
        EXPECT_EQ(Stored(u"Config/Volume"_qs).toInt(), 30);
        // Closing merely hides the window. Its destruction writes the settings, so the stored
        // volume is read once before this line and once after it.
        window.reset();
        EXPECT_EQ(Stored(u"Config/Volume"_qs).toInt(), volume);
    }
    EXPECT_EQ(Stored(u"Config/Brightness"_qs).toInt(), 0);
    EXPECT_EQ(Stored(u"LastOpen"_qs).toString(), u"/media/card"_qs);
    // This setting was never stored by the test. The window writes back the default name it used.
    EXPECT_EQ(Stored(u"Xml/Viewer"_qs).toString(), u"viewer.xml"_qs);
}

TEST_F(MainWindowStartup, SpeedUnitAndGraphLook)
{
    Store(u"Config/SpeedUnit"_qs, 1);
    auto window = Start();
    ASSERT_EQ(window->Outcome(), StartupOutcome::Running);
    auto *gauge = window->GetControlAs<drivingdata::CSpeedCtrl>(skin::kKindSpeed, u"speed"_qs);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetUnitIndex(), 1);
    EXPECT_FLOAT_EQ(gauge->GetFactor(), 0.621f);
    auto *graph = window->GetControlAs<drivingdata::CGSensorGraph>(skin::kKindGraph, u"gsensor"_qs);
    ASSERT_NE(graph, nullptr);
    // The first mask covers two separate bits, 0x40000 and 0x4, and both must be clear. The second
    // reads the four bits from 0x10000 to 0x80000 as one field, which must hold the value 1.
    EXPECT_EQ(graph->GetStyle() & 0x40004u, 0u);
    EXPECT_EQ(graph->GetStyle() & 0xF0000u, 0x10000u);
    EXPECT_EQ(graph->GetColour(4), QColor(0, 255, 0));
    EXPECT_EQ(graph->GetColour(5), QColor(255, 0, 0));
    EXPECT_EQ(graph->GetColour(6), QColor(0, 255, 255));
    auto *listTab = window->GetControlAs<controls::CImgButton>(skin::kKindImgCheckBox, u"list_file"_qs);
    EXPECT_TRUE(listTab->GetCheck());
    // No map window (nor its page) until the user asks for it.
    EXPECT_EQ(window->MapWindow(), nullptr);
    EXPECT_EQ(window->ChannelCount(), 2);
}

TEST_F(MainWindowStartup, SkinWithoutPlayerStartsAndPlayDoesNothing)
{
    // The shipped pack is loaded into the store first, so that its viewer document can be taken
    // out, changed and put back while the other documents stay available for the start.
    ASSERT_TRUE(LoadSkinPack(testsupport::BinPath(u"default.qor"_qs)));
    QString viewer = QStringView(GetSkinDocument(u"viewer.xml"_qs)).toString();
    // The short match ends at the first closing tag, so only the player's control is removed, and
    // the option lets the match run across line breaks.
    viewer.remove(QRegularExpression(u"<control name=\"qorplayer\".*?</control>"_qs,
                                     QRegularExpression::DotMatchesEverythingOption));
    ASSERT_FALSE(viewer.contains(u"qorplayer"_qs));
    const std::u16string units = viewer.toStdU16String();
    // The packs stay as they are; the changed viewer comes from the store.
    app::MainWindowOptions options = ShippedFiles();
    // The path leads to no file, so the start loads no pack that could replace the changed viewer
    // and uses what the store already holds.
    options.skinPackPath = m_files.filePath(u"none.qor"_qs);
    CSkinPackStore::Instance().Put(CSkinPackStore::Table::Skin, u"viewer.xml"_qs,
                                   std::vector<char16_t>(units.begin(), units.end()));
    auto window = Start(options);
    ASSERT_EQ(window->Outcome(), StartupOutcome::Running);
    EXPECT_EQ(window->Player(), nullptr);
    window->ListAndPlay(SampleFronts());
    // The buttons are still there and can be clicked, so their handlers have to cope with a null
    // player. The list is filled all the same, with no row marked because nothing plays.
    EXPECT_TRUE(Click(*window, "play"));
    EXPECT_TRUE(Click(*window, "forw_10"));
    SlideTo(*window, "play_slider", 0);
    EXPECT_EQ(List(*window)->GetItemCount(), 5);
    EXPECT_EQ(List(*window)->GetMarkedRow(), -1);
}

} // namespace
