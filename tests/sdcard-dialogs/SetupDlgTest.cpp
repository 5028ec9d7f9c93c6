#include "TestSupport.h"

#include "controls/CEditEx.h"
#include "sdcard/CVarokConfig.h"
#include "sdcard/CardMessageSink.h"
#include "sdcard/dialogs/CSetupDlg.h"
#include "skin/CSkinPackStore.h"
#include "skin/dialogs/StandardMessageBox.h"
#include "skin/model/ControlKind.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{

using namespace skin;
using sdcard::CSetupDlg;

const QString kLayout = QStringLiteral("\\Xml\\Setup");

// The shipped description of the dialog, put into the skin store under the
// name the main window asks for. Its bitmaps are not needed: what is not
// found is not painted.
void StoreShippedSkin()
{
    // The skin store is shared by the whole process, so filling it once is enough. The flag is set
    // last: if the file cannot be read, the next test tries again.
    static bool stored = false;
    if (stored)
        return;
    QFile file(testsupport::DataPath(QStringLiteral("../../skins/skins/setup.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    // Copies exactly size() UTF-16 units, without the terminating null.
    CSkinPackStore::Instance().Put(CSkinPackStore::Table::Skin, kLayout,
                                   std::vector<char16_t>(text.utf16(), text.utf16() + text.size()));
    stored = true;
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one when contents are
    // compared.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Types `text` as key presses that carry each character (QTest's key
// clicks know only ASCII).
void TypeText(QWidget *widget, const QString &text)
{
    // One key press per UTF-16 unit. That is enough for the Hangul used here, where a syllable is
    // a single unit.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
    QApplication::processEvents(); // the edit reports its changes queued
}

// One message box the dialog showed: its text and caption.
struct Box {
    QString text;
    QString caption;
};

class SetupDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StoreShippedSkin();
        ASSERT_TRUE(m_dir.isValid());
        // Ends with '/' because file names are appended to it directly; the dialog is expected to
        // report its card folder in the same form.
        m_card = m_dir.path() + QStringLiteral("/card/");
        // The configuration and the clock file go into SETTING, while speed_cancel.txt lies in the
        // card's root.
        ASSERT_TRUE(QDir().mkpath(m_card + QStringLiteral("SETTING")));
    }

    // Writes a card whose block is the defaults changed by `edit`, with a
    // recognisable byte in the part the player does not interpret.
    void WriteCard(const std::function<void(CVarokConfig &)> &edit, bool speedFile = false)
    {
        // The order matters: the defaults come first, then the marks, and `edit` last, so a test
        // can override anything set here, the vehicle number included.
        CVarokConfig card;
        card.SetDefaults();
        card.Bytes()[7] = 0x5A;
        // Not zero, so that a test can see when the dialog clears it.
        card.SetWord63(0xDEADBEEF);
        card.SetVehicleNumber(QStringLiteral("12가3456"));
        edit(card);
        ASSERT_TRUE(card.Write(m_card));
        // Creates speed_cancel.txt for true and sees to it that there is none for false, so a card
        // written again in the same test does not keep an old one.
        ASSERT_TRUE(card.SetSpeedFile(m_card, speedFile));
    }

    CVarokConfig Saved() const
    {
        // Read into a fresh object, so a value that exists only in m_config cannot pass for a
        // saved one.
        CVarokConfig saved;
        EXPECT_TRUE(saved.Read(m_card));
        return saved;
    }

    // Opens the dialog on `folder` and lets it load the card.
    CSetupDlg &Open(const QString &folder)
    {
        // Calling Open() again destroys the previous dialog, and references returned earlier are
        // then no longer valid.
        m_dialog = std::make_unique<CSetupDlg>(kLayout);
        // Folder, configuration and picker are set before show(), because the events that follow
        // may already load the card or call the picker.
        m_dialog->SetCardFolder(folder);
        m_dialog->SetConfig(&m_config);
        m_dialog->SetFolderPicker([this](QWidget *, const QString &title, const QString &start) {
            m_pickerCalls << title + QStringLiteral("|") + start;
            return m_pickerAnswer;
        });
        m_dialog->show();
        QApplication::processEvents();
        // The second round handles work that was queued during the first.
        QApplication::processEvents();
        return *m_dialog;
    }

    QAbstractButton *Button(const QString &name) const
    {
        // The check boxes "spd_enable" and "ti_save" are looked up under the radio kind too.
        return m_dialog->GetControlAs<QAbstractButton>(kKindRadio, name);
    }
    void Click(const QString &name, int kind = kKindRadio)
    {
        QWidget *control = m_dialog->GetControl(kind, name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        // A radio button or check box takes clicks on its indicator and label
        // only: near the left edge.
        const QPoint at = kind == kKindRadio ? QPoint(6, control->height() / 2) : control->rect().center();
        QTest::mouseClick(control, Qt::LeftButton, {}, at);
        // Lets reactions that the dialog queued run before the test checks anything.
        QApplication::processEvents();
    }
    // The checked buttons among `names`.
    QStringList Checked(const QStringList &names) const
    {
        QStringList checked;
        for (const QString &name : names) {
            // A name without a button is passed over, so a button lost from the skin appears as
            // one that is not checked. The result keeps the order of `names`.
            if (QAbstractButton *button = Button(name); button && button->isChecked())
                checked << name;
        }
        return checked;
    }
    QLineEdit *NumberField() const
    {
        // The named control is a wrapper and the text lives in a QLineEdit inside it. The result
        // is null when either is absent.
        QWidget *edit = m_dialog->GetControl(kKindEditBox, QStringLiteral("ca_num"));
        return edit ? edit->findChild<QLineEdit *>() : nullptr;
    }

    QTemporaryDir m_dir;
    QString m_card;
    CVarokConfig m_config;
    std::unique_ptr<CSetupDlg> m_dialog;
    QList<Box> m_boxes;
    int m_answer = kIdOk;
    ScopedMessageBoxHook m_hook{[this](QWidget *, const QString &text, const QString &caption, unsigned) {
        m_boxes << Box{text, caption};
        return m_answer;
    }};
    QStringList m_pickerCalls;
    QString m_pickerAnswer;
};

// Checked() returns names in the order of these lists, so expected values have to follow it, also
// where groups are joined.
const QStringList kVideoButtons{"vi_normal", "vi_good"};
const QStringList kAudioButtons{"au_enable", "au_disable"};
const QStringList kSpeakerButtons{"sp_high", "sp_medium", "sp_low", "sp_mute"};
const QStringList kLevelButtons{"se_1", "se_2", "se_3", "se_4", "se_5"};

struct ShowRow {
    const char *field;
    // Wide enough for the 32-bit settings; the audio setting is narrowed to 16 bits when it is
    // stored.
    quint32 value;
    const char *checked; // nullptr: none of the group
};

// How each stored value shows: the radio tables, values that check none,
// and values above 5.
const ShowRow kShowRows[] = {
    {"video", 0, nullptr},       {"video", 1, "vi_normal"},  {"video", 2, "vi_good"},
    {"video", 3, nullptr},       {"audio", 0, "au_disable"}, {"audio", 1, "au_enable"},
    {"audio", 2, nullptr},       {"audio", 5, nullptr},      {"audio", 6, "au_disable"},
    {"audio", 7, "au_disable"},  {"speaker", 0, "sp_mute"},  {"speaker", 1, "sp_low"},
    {"speaker", 2, "sp_medium"}, {"speaker", 3, "sp_high"},  {"speaker", 4, nullptr},
    {"speaker", 5, nullptr},     {"speaker", 6, "sp_mute"},  {"speaker", 0xFFFFFFFF, "sp_mute"},
    {"level", 0, nullptr},       {"level", 1, "se_1"},       {"level", 3, "se_3"},
    {"level", 5, "se_5"},        {"level", 6, nullptr},
};

TEST_F(SetupDlgTest, StoredValuesShowInTheRadioGroups)
{
    for (const ShowRow &row : kShowRows) {
        SCOPED_TRACE(std::string(row.field) + " " + std::to_string(row.value));
        const QString field = QLatin1String(row.field);
        WriteCard([&](CVarokConfig &c) {
            if (field == "video")
                c.SetVideoQuality(row.value);
            else if (field == "audio")
                c.SetAudioRecording(quint16(row.value));
            else if (field == "speaker")
                c.SetSpeakerVolume(row.value);
            else
                c.SetSensitivity(row.value);
        });
        Open(m_card);
        const QStringList group = field == "video"     ? kVideoButtons
                                  : field == "audio"   ? kAudioButtons
                                  : field == "speaker" ? kSpeakerButtons
                                                       : kLevelButtons;
        EXPECT_EQ(Checked(group), row.checked ? QStringList{QLatin1String(row.checked)} : QStringList{});
        // A value the recorder does not know is named (the box answered
        // with neither Yes nor No keeps it, as No does).
        const bool known =
            row.checked && !(field == "audio" && row.value > 1) && !(field == "speaker" && row.value > 3);
        EXPECT_EQ(m_boxes.size(), known ? 0 : 1);
        if (!m_boxes.isEmpty()) {
            EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral(" is %1 ").arg(row.value)))
                << m_boxes[0].text.toStdString();
        }
        m_boxes.clear();
    }
}

// Values the recorder does not know are named in plain words and, on Yes,
// replaced by its defaults; the others keep theirs.
TEST_F(SetupDlgTest, UnknownValuesAreNamedAndTheDefaultsOffered)
{
    for (const int answer : {int(kIdYes), int(kIdNo)}) {
        SCOPED_TRACE(answer == kIdYes ? "Yes" : "No");
        WriteCard([](CVarokConfig &c) {
            c.SetSpeakerVolume(77);
            c.SetSensitivity(9);
            c.SetVideoQuality(1);
        });
        m_answer = answer;
        m_boxes.clear();
        CSetupDlg &dialog = Open(m_card);
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_TRUE(m_boxes[0].text.contains("the speaker volume is 77 (the recorder takes 0 to 3)"))
            << m_boxes[0].text.toStdString();
        EXPECT_TRUE(m_boxes[0].text.contains("the G-sensor sensitivity is 9 (the recorder takes 1 to 5)"));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Checked(kVideoButtons), QStringList{"vi_normal"});
        EXPECT_EQ(Checked(kSpeakerButtons),
                  answer == kIdYes ? QStringList{"sp_high"} : QStringList{"sp_mute"});
        EXPECT_EQ(Checked(kLevelButtons), answer == kIdYes ? QStringList{"se_3"} : QStringList{});
        EXPECT_EQ(Saved().SpeakerVolume(), 77u) << "nothing is written before Save";
    }
}

// A settings file of the wrong size or with a bad checksum is named as
// such; Yes starts from the recorder's defaults in a fresh block, No closes
// the dialog and leaves the card as it is.
TEST_F(SetupDlgTest, ADamagedFileOffersAFreshStartOrLeavesTheCard)
{
    const QString file = m_card + "SETTING/config.cfg";
    for (const int answer : {int(kIdNo), int(kIdYes)}) {
        SCOPED_TRACE(answer == kIdYes ? "Yes" : "No");
        WriteCard([](CVarokConfig &) {});
        QByteArray damaged = ReadFile(file);
        damaged[252] = char(damaged[252] ^ 0x55);
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(damaged);
        }
        m_answer = answer;
        m_boxes.clear();
        CSetupDlg &dialog = Open(m_card);
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_TRUE(m_boxes[0].text.contains("checksum does not match")) << m_boxes[0].text.toStdString();
        QApplication::processEvents();
        if (answer == kIdNo) {
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(dialog.result(), kIdCancel);
            EXPECT_EQ(ReadFile(file), damaged);
            continue;
        }
        EXPECT_EQ(NumberField()->text(), QString());
        Click("save", kKindImgButton);
        EXPECT_EQ(dialog.result(), kIdOk);
        CVarokConfig fresh;
        fresh.SetDefaults();
        fresh.StoreChecksum();
        EXPECT_EQ(ReadFile(file), QByteArray(reinterpret_cast<const char *>(fresh.Bytes().data()), 256));
    }
}

// The player's speed unit is offered beside the card's settings and handed
// back to the caller.
TEST_F(SetupDlgTest, TheSpeedUnitIsShownAndHandedBack)
{
    WriteCard([](CVarokConfig &) {});
    m_dialog = std::make_unique<CSetupDlg>(kLayout);
    m_dialog->SetSpeedUnit(1);
    m_dialog->SetCardFolder(m_card);
    m_dialog->SetConfig(&m_config);
    m_dialog->show();
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(Checked({"su_kmh", "su_mph"}), QStringList{"su_mph"});
    Click("su_kmh");
    EXPECT_EQ(m_dialog->SpeedUnit(), 0u);
    Click("su_mph");
    EXPECT_EQ(m_dialog->SpeedUnit(), 1u);
}

TEST_F(SetupDlgTest, UntouchedOddValuesAreWrittenBackAsTheyWere)
{
    // Three values that the controls cannot show faithfully. Writing back what the controls show
    // would turn audio 7 into 0, the value behind "au_disable".
    WriteCard([](CVarokConfig &c) {
        c.SetVideoQuality(0);
        c.SetAudioRecording(7);
        // A vehicle number that fills all 16 bytes, with no terminator.
        for (int i = 0; i < CVarokConfig::kVehicleNumberSize; ++i)
            c.Bytes()[CVarokConfig::kVehicleNumberOffset + i] = 'A' + i;
    });
    const QByteArray before = ReadFile(m_card + "SETTING/config.cfg");
    CSetupDlg &dialog = Open(m_card);
    EXPECT_EQ(Checked(kAudioButtons), QStringList{"au_disable"});
    Click("save", kKindImgButton);
    EXPECT_EQ(dialog.result(), kIdOk);
    // Comparing the whole file also covers the checksum and the bytes that have no control.
    EXPECT_EQ(ReadFile(m_card + "SETTING/config.cfg"), before);
    EXPECT_EQ(Saved().VideoQuality(), 0u);
    EXPECT_EQ(Saved().AudioRecording(), 7);
}

TEST_F(SetupDlgTest, ClicksEditTheBlockAndSaveWritesTheCard)
{
    WriteCard([](CVarokConfig &) {});
    CSetupDlg &dialog = Open(m_card);
    EXPECT_EQ(NumberField()->text(), QStringLiteral("12가3456"));
    EXPECT_FALSE(Button("spd_enable")->isChecked());
    // The pickers stay disabled until "ti_save" is checked.
    EXPECT_FALSE(dialog.GetControl(kKindDate, "ti_date")->isEnabled());

    Click("vi_normal");
    Click("au_disable");
    Click("sp_low");
    Click("se_5");
    Click("spd_enable");
    NumberField()->selectAll();
    // Three Hangul syllables of three bytes, a space and two digits make 12 bytes of UTF-8, so the
    // number fits into its 16 bytes uncut.
    TypeText(NumberField(), QStringLiteral("서울 34나"));
    // Nothing reaches the card before "save".
    EXPECT_EQ(Saved().VideoQuality(), 2u);
    Click("save", kKindImgButton);

    EXPECT_EQ(dialog.result(), kIdOk);
    EXPECT_FALSE(dialog.isVisible());
    const CVarokConfig saved = Saved();
    EXPECT_EQ(saved.VideoQuality(), 1u);
    EXPECT_EQ(saved.AudioRecording(), 0);
    EXPECT_EQ(saved.SpeakerVolume(), 1u);
    EXPECT_EQ(saved.Sensitivity(), 5u);
    EXPECT_EQ(saved.Word63(), 0u); // a level choice clears the word before it
    EXPECT_EQ(saved.VehicleNumber(), QStringLiteral("서울 34나"));
    // The mark set by WriteCard(): bytes that the dialog does not know must survive an edit.
    EXPECT_EQ(saved.Bytes()[7], 0x5A);
    // The block was changed, so the stored checksum has to be the one for the new contents.
    EXPECT_EQ(saved.StoredChecksum(), saved.ComputeChecksum());
    EXPECT_TRUE(QFile::exists(m_card + "speed_cancel.txt"));
    // The clock file is written on request only, and "ti_save" was not checked here.
    EXPECT_FALSE(QFile::exists(m_card + "SETTING/Time.cfg"));
    EXPECT_EQ(dialog.CardFolder(), m_card);
}

// A character that would not fit the field's 15 bytes is refused as it is
// typed: the field never holds a text cut short behind the user's back.
TEST_F(SetupDlgTest, AVehicleNumberCharacterThatDoesNotFitIsRefused)
{
    WriteCard([](CVarokConfig &c) { c.SetVehicleNumber(QStringLiteral("ABCDEFGHIJKLMNO")); });
    Open(m_card);
    NumberField()->selectAll();
    // Six three-byte characters: 18 bytes, of which five characters fit.
    TypeText(NumberField(), QStringLiteral("서울가나다라"));
    EXPECT_EQ(NumberField()->text(), QStringLiteral("서울가나다"));
    Click("save", kKindImgButton);
    const QByteArray field = ReadFile(m_card + "SETTING/config.cfg").mid(42, 16);
    EXPECT_EQ(field, QStringLiteral("서울가나다").toUtf8() + QByteArray(1, '\0'));
}

TEST_F(SetupDlgTest, DefaultThenSaveRemovesTheSpeedFileAndWritesNoClock)
{
    // The radio settings stored here all differ from the defaults and the speed file exists, so
    // the state after "default" cannot be what was there before.
    WriteCard(
        [](CVarokConfig &c) {
            c.SetVideoQuality(1);
            c.SetSensitivity(1);
            c.SetSpeakerVolume(0);
            c.SetAudioRecording(0);
        },
        true);
    CSetupDlg &dialog = Open(m_card);
    EXPECT_TRUE(Button("spd_enable")->isChecked());
    // Checked before "default" is clicked, to show that the reset also withdraws a request to
    // write the clock.
    Click("ti_save");
    EXPECT_TRUE(dialog.WriteClock());
    Click("default", kKindImgButton);
    EXPECT_EQ(Checked(kVideoButtons + kAudioButtons + kSpeakerButtons + kLevelButtons),
              (QStringList{"vi_good", "au_enable", "sp_high", "se_3"}));
    EXPECT_FALSE(Button("spd_enable")->isChecked());
    EXPECT_FALSE(Button("ti_save")->isChecked());
    EXPECT_FALSE(dialog.WriteClock());
    EXPECT_EQ(NumberField()->text(), "");
    Click("save", kKindImgButton);

    EXPECT_EQ(dialog.result(), kIdOk);
    const CVarokConfig saved = Saved();
    EXPECT_EQ(saved.VideoQuality(), 2u);
    EXPECT_EQ(saved.Sensitivity(), 3u);
    EXPECT_EQ(saved.SpeakerVolume(), 3u);
    EXPECT_EQ(saved.AudioRecording(), 1);
    EXPECT_EQ(saved.Word63(), 0u);
    // An empty number must clear the whole field; otherwise bytes of the old number would remain
    // behind the first zero.
    EXPECT_EQ(ReadFile(m_card + "SETTING/config.cfg").mid(42, 16), QByteArray(16, '\0'));
    EXPECT_FALSE(QFile::exists(m_card + "speed_cancel.txt"));
    EXPECT_FALSE(QFile::exists(m_card + "SETTING/Time.cfg"));
}

TEST_F(SetupDlgTest, ClockTextComesFromThePickersAtTheirLastChange)
{
    WriteCard([](CVarokConfig &) {});
    CSetupDlg &dialog = Open(m_card);
    auto *date = dialog.GetControlAs<QDateTimeEdit>(kKindDate, "ti_date");
    auto *time = dialog.GetControlAs<QDateTimeEdit>(kKindTime, "ti_time");
    ASSERT_TRUE(date && time);
    // Both pickers are set while still disabled, and their values must count once "ti_save" is
    // checked. The single digits in the date and time show that numbers are padded to two places.
    date->setDate(QDate(2024, 2, 29));
    time->setTime(QTime(13, 5, 9));
    Click("ti_save");
    EXPECT_TRUE(date->isEnabled());
    EXPECT_TRUE(time->isEnabled());
    EXPECT_EQ(dialog.ClockText(), "2024 02 29 13 05 09");
    // A change made after "ti_save" must reach the text too, so the text is not fixed at the
    // click.
    time->setTime(QTime(7, 0, 0));
    EXPECT_EQ(dialog.ClockText(), "2024 02 29 07 00 00");
    Click("save", kKindImgButton);
    // The file holds the text alone, without a line end.
    EXPECT_EQ(ReadFile(m_card + "SETTING/Time.cfg"), "2024 02 29 07 00 00");
}

// Pickers the user has not touched follow the clock; the card gets the time
// of "save", not of the dialog's opening.
TEST_F(SetupDlgTest, UntouchedPickersFollowTheCurrentTimeUntilSave)
{
    WriteCard([](CVarokConfig &) {});
    CSetupDlg &dialog = Open(m_card);
    auto *time = dialog.GetControlAs<QDateTimeEdit>(kKindTime, "ti_time");
    ASSERT_TRUE(time);
    Click("ti_save");
    const QDateTime opened = QDateTime::currentDateTime();
    // Longer than two full seconds, so a picker running a second behind still shows a later time
    // than `opened`.
    QTest::qWait(2200);
    const QDateTime shown(dialog.GetControlAs<QDateTimeEdit>(kKindDate, "ti_date")->date(), time->time());
    // secsTo() drops fractions. If the dialog was opened at 0.9 s, the wait ends at 3.1 s; a
    // picker showing 2 s is 1.1 s later, which counts as 1.
    EXPECT_GE(opened.secsTo(shown), 1) << shown.toString().toStdString();
    EXPECT_LE(std::abs(shown.secsTo(QDateTime::currentDateTime())), 1);
    Click("save", kKindImgButton);
    const QDateTime written = QDateTime::fromString(
        QString::fromLatin1(ReadFile(m_card + "SETTING/Time.cfg")), u"yyyy MM dd HH mm ss"_qs);
    ASSERT_TRUE(written.isValid());
    EXPECT_LE(std::abs(written.secsTo(QDateTime::currentDateTime())), 1);
    EXPECT_GE(opened.secsTo(written), 1); // whole seconds: 2.2 s later is at least 1 on
}

TEST_F(SetupDlgTest, WithoutACardTheFolderPickerIsOfferedOnce)
{
    WriteCard([](CVarokConfig &c) { c.SetVideoQuality(1); });
    // This folder is never created, so no card can be found there.
    const QString elsewhere = m_dir.path() + "/elsewhere/";
    m_pickerAnswer = m_dir.path() + "/card"; // the picker gives no trailing '/'
    CSetupDlg &dialog = Open(elsewhere);
    // A single entry means a single question. The picker starts in the folder the dialog was
    // given, not in a default one.
    EXPECT_EQ(m_pickerCalls, QStringList{"SD Card Drive selection.|" + elsewhere});
    // The chosen folder must get its trailing '/', or file names would be joined onto "card".
    EXPECT_EQ(dialog.CardFolder(), m_card);
    EXPECT_EQ(Checked(kVideoButtons), QStringList{"vi_normal"});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(m_boxes.isEmpty());
}

TEST_F(SetupDlgTest, NoCardAfterThePickerSaysErrorNousbAndCancels)
{
    // An empty answer is a cancelled picker; the other names a folder that does not exist.
    // Afterwards an empty folder has to stay empty, because adding '/' would turn it into the root
    // of the file system.
    for (const QString &answer : {QString(), m_dir.path() + "/empty"}) {
        SCOPED_TRACE(answer.toStdString());
        // The callbacks append to these lists, so they are emptied for the counts of each round.
        m_boxes.clear();
        m_pickerCalls.clear();
        m_pickerAnswer = answer;
        CSetupDlg &dialog = Open(m_dir.path() + "/elsewhere/");
        // One more round of events lets the dialog finish closing itself after the message.
        QApplication::processEvents();
        EXPECT_EQ(m_pickerCalls.size(), 1);
        ASSERT_EQ(m_boxes.size(), 1);
        EXPECT_TRUE(m_boxes[0].text.startsWith("No recorder settings were found.\n"));
        EXPECT_EQ(m_boxes[0].caption, "dashplay");
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), kIdCancel);
        // The folder the user chose goes back to the caller, even empty.
        EXPECT_EQ(dialog.CardFolder(), answer.isEmpty() ? QString() : answer + "/");
    }
}

TEST_F(SetupDlgTest, FailedWriteKeepsTheDialogOpenAndTheCardUnchanged)
{
    WriteCard([](CVarokConfig &) {});
    const QByteArray before = ReadFile(m_card + "SETTING/config.cfg");
    CSetupDlg &dialog = Open(m_card);
    // Two edits that end up in different files: the quality in config.cfg and the speed option in
    // speed_cancel.txt.
    Click("vi_normal");
    Click("spd_enable");
    // The settings folder turns into a file: nothing can be written below it.
    ASSERT_TRUE(QDir().rename(m_card + "SETTING", m_card + "SETTING.kept"));
    {
        QFile blocker(m_card + "SETTING");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    Click("save", kKindImgButton);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].text.endsWith("\nThe card was not changed.")) << m_boxes[0].text.toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ReadFile(m_card + "SETTING.kept/config.cfg"), before);
    // The card's root can still be written to, so this shows that the speed file is not created
    // when the settings cannot be stored.
    EXPECT_FALSE(QFile::exists(m_card + "speed_cancel.txt"));
    EXPECT_EQ(Checked(kVideoButtons), QStringList{"vi_normal"}); // the edits stay

    // Put right, the same dialog saves the kept edits.
    ASSERT_TRUE(QFile::remove(m_card + "SETTING"));
    // The blocking file has to be removed first, since a folder cannot be renamed onto an existing
    // file.
    ASSERT_TRUE(QDir().rename(m_card + "SETTING.kept", m_card + "SETTING"));
    Click("save", kKindImgButton);
    EXPECT_EQ(dialog.result(), kIdOk);
    EXPECT_EQ(Saved().VideoQuality(), 1u);
    EXPECT_TRUE(QFile::exists(m_card + "speed_cancel.txt"));
}

TEST_F(SetupDlgTest, FailedClockWriteIsReportedAndTheDialogStays)
{
    WriteCard([](CVarokConfig &) {});
    CSetupDlg &dialog = Open(m_card);
    Click("ti_save");
    // A folder where the clock file should go cannot be replaced by it.
    ASSERT_TRUE(QDir().mkpath(m_card + "SETTING/Time.cfg/inside"));
    // The subfolder keeps Time.cfg from being an empty folder, so it cannot simply be swapped for
    // a file. The settings themselves can still be written, which singles out the failure of the
    // clock.
    Click("save", kKindImgButton);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_TRUE(m_boxes[0].text.contains("clock was not set")) << m_boxes[0].text.toStdString();
    // The dialog stays open, as after a failed write of the settings, so the user can try again.
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SetupDlgTest, CancelAndCloseLeaveTheCardAlone)
{
    WriteCard([](CVarokConfig &) {});
    const QByteArray before = ReadFile(m_card + "SETTING/config.cfg");
    // Does nothing when called; the test needs just its address, to recognise it afterwards.
    struct : CardMessageSink {
        void ShowFileError(const QString &) override {}
    } mainWindowSink;
    // Installed before the dialog gets the configuration, so the dialog finds a sink that it must
    // put back later.
    m_config.SetMessageSink(&mainWindowSink);
    for (const char *button : {"cancel", "close"}) {
        CSetupDlg &dialog = Open(m_card);
        // An edit is made first; without one, a button that saved by mistake could leave the file
        // unchanged and go unnoticed.
        Click("vi_normal");
        Click(QLatin1String(button), kKindImgButton);
        EXPECT_EQ(dialog.result(), kIdCancel) << button;
        EXPECT_EQ(dialog.CardFolder(), m_card);
    }
    EXPECT_EQ(ReadFile(m_card + "SETTING/config.cfg"), before);
    // The dialog shows file errors itself only while it runs.
    m_dialog.reset();
    EXPECT_EQ(m_config.MessageSink(), &mainWindowSink);
}

TEST_F(SetupDlgTest, MissingSkinDescriptionIsAnInstallationFault)
{
    // Nothing is stored under this name, and no card is needed because the dialog gives up before
    // it would use one.
    CSetupDlg dialog(QStringLiteral("\\Xml\\NoSuchSkin"));
    dialog.SetConfig(&m_config);
    // DoModal() has to return by itself here; a dialog without controls would leave the user no
    // button to close it with.
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    ASSERT_EQ(m_boxes.size(), 1);
    EXPECT_EQ(m_boxes[0].text, "Fail to load skin xml file.\nReinstall program, please.");
    EXPECT_EQ(m_boxes[0].caption, "Error");
}

} // namespace
