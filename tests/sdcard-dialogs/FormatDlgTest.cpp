/*
 * Runs the card format dialogs and the format command against a UDisks2 service simulated on a
 * private bus, with an image file in place of the card. A test describes drives and blocks in
 * JSON, starts the service, and passes Sources() to the code under test; the service has to be up
 * before drives are looked for. Results are then checked in the dialog, in the image or in the
 * calls the service received. Message boxes go to a hook that notes them in m_boxes and answers at
 * once, so none waits for a user.
 */
#include "../sdcard-disks/PrivateBus.h"
#include "TestSupport.h"

#include "controls/CTextProgressCtrl.h"
#include "sdcard/dialogs/CFormatDlg.h"
#include "sdcard/dialogs/CSelDriveDlg.h"
#include "sdcard/dialogs/FormatCommand.h"
#include "sdcard/drives/FindRemovableDrives.h"
#include "skin/dialogs/CSkinDialog.h"
#include "skin/dialogs/StandardMessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace
{

using namespace skin;

// 2306867200 bytes. This is more than a 32-bit int can hold, so the shift has to be done in 64
// bits.
constexpr qint64 kImageSize = 2200LL << 20;

// Has no "format_no_drive" text on purpose: one test relies on its absence and then adds it.
// Captions such as "Keep" show that a text was taken from the skin.
const QString kTexts = QStringLiteral(R"(<skin width="200" height="100">
  <text name="format_dlg_title">Format SD card</text>
  <text name="format_warning">Erase the card?</text>
  <text name="format_complete">Formatted.</text>
  <text name="format_failure">Not formatted.</text>
  <text name="formatting_txt">Formatting</text>
  <text name="sel_drive_title">Select the SD card</text>
  <text name="sel_drive_ok">Format</text>
  <text name="sel_drive_cancel">Keep</text>
</skin>)");

// Describes one block device on the drive "reader". Fields in `extra` go in last, so they can add
// to the defaults or replace them; the tests use "fail" and "delay" to steer the simulated format.
QJsonObject Card(const QString &name, const QString &mount, const QString &image,
                 const QJsonObject &extra = {})
{
    // JSON numbers are doubles, which hold this size exactly.
    QJsonObject block{
        {"name", name},           {"device", "/dev/" + name},   {"drive", "reader"}, {"label", "CARD"},
        {"uuid", "UUID-" + name}, {"size", double(kImageSize)}, {"mount", mount},    {"image", image}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        block.insert(it.key(), it.value());
    return block;
}

// The one drive is named "reader" because the blocks made by Card() refer to it by that name.
QJsonObject Service(const QString &version, const QJsonArray &blocks)
{
    return {{"version", version},
            {"drives", QJsonArray{QJsonObject{{"name", "reader"}, {"media_removable", true}}}},
            {"blocks", blocks}};
}

class FormatDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.IsUp());
        ASSERT_TRUE(m_dir.isValid());
        m_image = m_dir.filePath("card.img");
        QFile image(m_image);
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        // Gives the image its full length without writing 2200 MiB of data; the new bytes read as
        // zeros.
        ASSERT_TRUE(image.resize(kImageSize));
        ASSERT_TRUE(m_owner.LoadSkinText(kTexts));
    }

    sdcard::DriveSources Sources() const
    {
        return {m_bus.Connection(), {m_dir.path(), m_dir.filePath("none"), m_dir.path()}};
    }
    // Call it after StartUDisks. When no drive is found, value(0) gives a default-constructed
    // drive instead of reading past the end, and the test fails at the count.
    platform::RemovableDrive OnlyDrive() const
    {
        const QList<platform::RemovableDrive> drives = sdcard::FindRemovableDrives(Sources());
        EXPECT_EQ(drives.size(), 1);
        return drives.value(0);
    }

    cardtest::PrivateBus m_bus;
    QTemporaryDir m_dir;
    QString m_image;
    CSkinDialog m_owner;
    QStringList m_boxes;
    // Declared after m_boxes, so it is destroyed before the list it writes to. Its OK also serves
    // as the user's consent when the command asks whether to erase.
    ScopedMessageBoxHook m_hook{[this](QWidget *, const QString &text, const QString &caption, unsigned) {
        m_boxes << caption + ": " + text;
        return int(kIdOk);
    }};
};

TEST_F(FormatDlgTest, DriveSelectionShowsEachDriveWithTheSkinsCaptions)
{
    platform::RemovableDrive a;
    a.root = "/media/me/CARD/";
    a.label = "CARD";
    a.size = 31914983424LL;
    platform::RemovableDrive b;
    // Has neither label nor size, so the list shows the bare root for it.
    b.root = "/media/me/STICK/";

    sdcard::CSelDriveDlg dialog;
    dialog.SetDrives({a, b});
    dialog.SetSkin(&m_owner.Skin());
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Select the SD card");
    ASSERT_EQ(dialog.ComboBox()->count(), 2);
    EXPECT_EQ(dialog.ComboBox()->itemText(0), a.DisplayText());
    EXPECT_EQ(dialog.ComboBox()->itemText(1), "/media/me/STICK/");
    EXPECT_EQ(dialog.SelectedIndex(), 0);
    QStringList captions;
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        captions << button->text();
    EXPECT_EQ(captions, (QStringList{"Format", "Keep"}));

    dialog.ComboBox()->setCurrentIndex(1);
    EXPECT_EQ(dialog.SelectedIndex(), 1);
    EXPECT_EQ(dialog.SelectedDrive().root, "/media/me/STICK/");

    // Without a skin the dialog falls back to its built-in title.
    sdcard::CSelDriveDlg plain;
    plain.show();
    EXPECT_EQ(plain.windowTitle(), "Select removable drive");
}

TEST_F(FormatDlgTest, FormatsTheCardAndEndsWithOk)
{
    ASSERT_TRUE(m_bus.StartUDisks(Service("2.9.4", {Card("sdb1", "/media/me/CARD", m_image)})));
    sdcard::CFormatDlg dialog;
    platform::RemovableDrive drive = OnlyDrive();
    drive.root.chop(1); // a root without its trailing '/' gets one
    dialog.SetDrive(drive);
    EXPECT_EQ(dialog.Drive().root, "/media/me/CARD/");
    dialog.SetSkin(&m_owner.Skin());
    dialog.SetSources(Sources());

    EXPECT_EQ(dialog.DoModal(), kIdOk) << dialog.Error().toStdString();
    EXPECT_EQ(dialog.windowTitle(), "Format SD card");
    EXPECT_EQ(dialog.ProgressBar()->GetPos(), 100);
    EXPECT_EQ(dialog.ProgressBar()->DrawnText(), "Formatting 100%");
    EXPECT_EQ(dialog.MountedRoot(), "/media/me/CARD/");
    // With -n the checker changes nothing, and exit code 0 means it found no errors. This looks at
    // the image itself, so a dialog that merely reports success would not pass.
    QProcess fsck;
    fsck.start("fsck.fat", {"-n", m_image});
    ASSERT_TRUE(fsck.waitForFinished(30000));
    EXPECT_EQ(fsck.exitCode(), 0);
}

TEST_F(FormatDlgTest, FailedFormatEndsWithCancelAndTheBarFull)
{
    ASSERT_TRUE(m_bus.StartUDisks(Service(
        "2.10.1", {Card("sdb1", "/media/me/CARD", m_image, {{"fail", "Device is write-protected"}})})));
    sdcard::CFormatDlg dialog;
    dialog.SetDrive(OnlyDrive());
    dialog.SetSources(Sources());
    EXPECT_EQ(dialog.DoModal(), kIdCancel);
    EXPECT_TRUE(dialog.Error().contains("write-protected")) << dialog.Error().toStdString();
    // A full bar means that the work has ended, not that it succeeded; the result and Error() tell
    // the two apart.
    EXPECT_EQ(dialog.ProgressBar()->GetPos(), 100);
    EXPECT_EQ(dialog.ProgressBar()->DrawnText(), "100%"); // no skin: the percentage alone
}

TEST_F(FormatDlgTest, CannotBeClosedWhileFormatting)
{
    // The delay keeps the format running long enough for the timer below to find it in progress.
    ASSERT_TRUE(
        m_bus.StartUDisks(Service("2.10.1", {Card("sdb1", "/media/me/CARD", m_image, {{"delay", 0.15}})})));
    sdcard::CFormatDlg dialog;
    dialog.SetDrive(OnlyDrive());
    dialog.SetSources(Sources());
    bool tried = false;
    // DoModal() does not return until the format is over, so the attempts to close have to come
    // from a timer inside its event loop.
    QTimer::singleShot(100, &dialog, [&] {
        // A failed ASSERT leaves just the lambda. `tried` then stays false, and the check after
        // DoModal() fails as well.
        ASSERT_TRUE(dialog.IsFormatting());
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
            QTest::keyClick(&dialog, key);
        dialog.close();
        dialog.reject();
        tried = true;
        EXPECT_TRUE(dialog.isVisible());
    });
    // The result is still OK although reject() was called, so the attempts were ignored and not
    // merely put off.
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_TRUE(tried);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(FormatDlgTest, FormatCommandPicksConfirmsFormatsAndTells)
{
    ASSERT_TRUE(m_bus.StartUDisks(Service("2.10.1", {Card("sdb1", "/media/me/CARD", m_image)})));
    // The drive selection is a plain modal dialog: accept it once it is up.
    QTimer accept;
    // The timer keeps firing while later dialogs are up. The cast gives null for those, so the
    // drive selection is the one dialog it accepts.
    QObject::connect(&accept, &QTimer::timeout, [] {
        if (auto *select = qobject_cast<sdcard::CSelDriveDlg *>(QApplication::activeModalWidget()))
            select->accept();
    });
    accept.start(20);
    EXPECT_TRUE(sdcard::RunFormatCommand(m_owner, Sources()));
    EXPECT_EQ(m_boxes, (QStringList{"Format SD card: Erase the card?", "Format SD card: Formatted."}));
    // The boxes alone would not prove that anything was formatted; the service must have received
    // the call for this very block.
    EXPECT_TRUE(m_bus.CallNames("org.freedesktop.UDisks2", "/org/freedesktop/UDisks2/block_devices/sdb1")
                    .contains("Format"));
}

TEST_F(FormatDlgTest, FormatCommandStopsWithoutDrivesOrConsent)
{
    ASSERT_TRUE(m_bus.StartUDisks(Service("2.10.1", {})));
    EXPECT_FALSE(sdcard::RunFormatCommand(m_owner, Sources()));
    EXPECT_TRUE(m_boxes.isEmpty()); // no removable drive, and no words for it: nothing shown
    CSkinDialog owner;
    // replace() changes the string in place, so it works on a copy of the constant.
    ASSERT_TRUE(owner.LoadSkinText(
        QString(kTexts).replace("</skin>", "<text name=\"format_no_drive\">No card.</text></skin>")));
    EXPECT_FALSE(sdcard::RunFormatCommand(owner, Sources()));
    EXPECT_EQ(m_boxes, QStringList{"Format SD card: No card."});
    m_boxes.clear();

    ASSERT_TRUE(m_bus.StartUDisks(Service("2.10.1", {Card("sdb1", "/media/me/CARD", m_image)})));
    // From here on this hook answers in place of the fixture's, until the test ends. It notes the
    // text without the caption, which is why the expected entry below is shorter.
    ScopedMessageBoxHook refuse([this](QWidget *, const QString &text, const QString &, unsigned) {
        m_boxes << text;
        return int(kIdCancel);
    });
    QTimer accept;
    QObject::connect(&accept, &QTimer::timeout, [] {
        if (auto *select = qobject_cast<sdcard::CSelDriveDlg *>(QApplication::activeModalWidget()))
            select->accept();
    });
    accept.start(20);
    EXPECT_FALSE(sdcard::RunFormatCommand(m_owner, Sources()));
    // A refusal ends the command silently: neither the success text nor the failure text follows
    // the question.
    EXPECT_EQ(m_boxes, QStringList{"Erase the card?"});
    EXPECT_FALSE(m_bus.CallNames("org.freedesktop.UDisks2", "/org/freedesktop/UDisks2/block_devices/sdb1")
                     .contains("Format"));
}

} // namespace
