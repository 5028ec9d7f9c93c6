// The export dialog with the shipped skin: the range it proposes and its
// notes, the range it shows while edited, an export run to the end from its
// button, and a cancel that leaves nothing.

#include "SampleFiles.h"
#include "TestSupport.h"

#include "controls/CEditEx.h"
#include "controls/CTextProgressCtrl.h"
#include "export/dialogs/CExportDlg.h"
#include "skin/CSkinPackStore.h"
#include "skin/dialogs/StandardMessageBox.h"
#include "skin/model/ControlKind.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// The packages the dialog makes are signed with a key of the test's own, never the user's.
const QTemporaryDir g_dataHome;
// Namespace-scope objects of one file are initialised in the order they are declared, so the
// folder above exists before its path goes into the environment. This happens before main runs, so
// a test that looks up the data folder later gets this one. The bool is there to make the call
// happen at that point.
const bool g_dataHomeSet = qputenv("XDG_DATA_HOME", QFile::encodeName(g_dataHome.path()));

using exporting::CExportDlg;

// Fixture that drives the real dialog through its named controls. The sample recording is made
// once for the suite, while each test gets a fresh output folder, a dialog of its own and empty
// logs of what the dialog reported.
class ExportDlgTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The dialog's layout comes from the skin pack, so it must be loaded before the first
        // dialog is built.
        ASSERT_TRUE(LoadSkinPack(testsupport::BinPath(QStringLiteral("default.qor"))));
        // Held by pointer so that TearDownTestSuite decides when the folder is deleted, rather
        // than the end of the program. If the skin fails to load, the pointer stays null and
        // deleting it there does nothing.
        s_dir = new QTemporaryDir;
        // A hit from behind at 5.0 s, separate front and rear files.
        s_files =
            testsupport::MakeSampleFiles({s_dir->filePath("card"), "--seconds", "10", "--kind", "event"});
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // Builds and shows a dialog for the shared 10 s recording. An empty folder stands for the
    // test's own m_out. The callbacks are set before show(), so that ranges reported while the
    // dialog opens also land in m_shown. The returned reference is valid until m_dialog is
    // replaced or the test ends.
    CExportDlg &Open(std::int64_t positionMs, bool withJolts, const QString &folder = {},
                     const QString &tsaUrl = {})
    {
        CExportDlg::Recording r;
        r.tsaUrl = tsaUrl;
        // value() gives an empty string for a missing index, so a failed sample run shows up in a
        // test's checks instead of stopping the program here.
        r.front = s_files.value(0);
        r.rear = s_files.value(1);
        r.durationMs = 10000;
        r.positionMs = positionMs;
        if (withJolts)
            r.jolts = {{5000, 6.8}, {5500, 6.4}};
        r.reportTemplate = testsupport::BinPath(QStringLiteral("Report.src"));
        m_dialog = std::make_unique<CExportDlg>(QStringLiteral("export.xml"));
        m_dialog->SetRecording(r);
        m_dialog->SetOutFolder(folder.isEmpty() ? m_out.path() : folder);
        m_dialog->SetRangeShown([this](std::int64_t from, std::int64_t to) {
            m_shown.push_back({from, to});
        });
        // The text is recorded in place of a message box, which would wait for a click. The title
        // and the flags are dropped; a test that needs the flags sets a notice of its own.
        m_dialog->SetNotice([this](const QString &text, const QString &, unsigned) { m_notices << text; });
        m_dialog->show();
        QApplication::processEvents();
        return *m_dialog;
    }
    // Types into an edit box by its name in the skin. ASSERT_NE needs a function returning void
    // and leaves only this helper, so on an unknown name the test fails but its next lines still
    // run.
    void SetBox(const char *name, const QString &text)
    {
        auto *box = m_dialog->GetControlAs<controls::CEditEx>(skin::kKindEditBox, QLatin1String(name));
        ASSERT_NE(box, nullptr);
        box->SetWindowText(text);
        // Lets queued events be handled first, so that the caller can check the note and the shown
        // range straight after.
        QApplication::processEvents();
    }
    void Check(const char *name, bool on)
    {
        auto *box = m_dialog->GetControlAs<QCheckBox>(skin::kKindCheckBox, QLatin1String(name));
        ASSERT_NE(box, nullptr);
        box->setChecked(on);
    }
    // Names, without paths, of what lies directly in the output folder. Hidden entries count too,
    // so a leftover whose name starts with a dot would be noticed.
    QStringList Written() const
    {
        return QDir(m_out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    static QTemporaryDir *s_dir;
    // Front file at index 0, rear file at index 1, made once in SetUpTestSuite.
    static QStringList s_files;
    // Declared before m_dialog and so destroyed after it: the folder is removed once the dialog is
    // gone.
    QTemporaryDir m_out;
    std::unique_ptr<CExportDlg> m_dialog;
    // The ranges the dialog reported, in order, in milliseconds. The last one is what is shown
    // now, and {0, 0} means that no range is shown.
    std::vector<std::pair<std::int64_t, std::int64_t>> m_shown;
    QStringList m_notices;
};
QTemporaryDir *ExportDlgTest::s_dir = nullptr;
QStringList ExportDlgTest::s_files;

TEST_F(ExportDlgTest, ProposesTheRangeAroundTheStrongestJoltAndSaysWhereTheClipStarts)
{
    ASSERT_EQ(s_files.size(), 2);
    // The position, 8 s, is deliberately not at a jolt, and of the two jolts the one at 5.0 s (6.8
    // g) beats the one at 5.5 s (6.4 g). The folder need not exist, as this test never starts an
    // export.
    CExportDlg &dialog = Open(8000, true, QStringLiteral("/home/driver/Documents"));
    // Clips only until the user asks for more.
    for (const char *option : {"ex_video", "ex_package"})
        EXPECT_FALSE(dialog.GetControlAs<QCheckBox>(skin::kKindCheckBox, QLatin1String(option))->isChecked());
    // -1 is no valid time, so the checks below can pass only if Range() filled both values in.
    std::int64_t from = -1, to = -1;
    ASSERT_TRUE(dialog.Range(from, to));
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 10000); // 5 s + 10 s lies past the end
    EXPECT_EQ(dialog.MomentText(), "The strongest jolt is at 5.0 s (6.8 g); the range lies around it.");
    EXPECT_EQ(dialog.NoteText(), "The clip starts at 0.0 s, a key frame.");
    ASSERT_FALSE(m_shown.empty());
    EXPECT_EQ(m_shown.back(), (std::pair<std::int64_t, std::int64_t>{0, 10000}));

    // What the user sees (the README's picture comes from this grab).
    dialog.grab().save(QStringLiteral("/tmp/export-dialog.png"));

    // The clip has to begin at a key frame, here the one at 3.0 s, but the range shown stays as
    // typed: 3400 ms, not 3000.
    SetBox("ex_from", "3.4");
    EXPECT_EQ(dialog.NoteText(), "The clip starts at the key frame at 3.0 s, before the start asked for.");
    EXPECT_EQ(m_shown.back(), (std::pair<std::int64_t, std::int64_t>{3400, 10000}));
    // With 3.4 s still in the other box, the range now runs backwards. Range() refuses it, the
    // note gives the rule, and {0, 0} clears the range shown before.
    SetBox("ex_to", "2");
    EXPECT_FALSE(dialog.Range(from, to));
    EXPECT_EQ(dialog.NoteText(), "The range must run forward, within the recording (0 to 10.0 s).");
    EXPECT_EQ(m_shown.back(), (std::pair<std::int64_t, std::int64_t>{0, 0})); // nothing shown
}

TEST_F(ExportDlgTest, WithoutAJoltTheRangeLiesAroundThePosition)
{
    // No jolts are passed, so the proposal must fall back on the position. Around 4 s it again
    // covers the whole recording, and it is the text that tells the two cases apart.
    CExportDlg &dialog = Open(4000, false);
    std::int64_t from = -1, to = -1;
    ASSERT_TRUE(dialog.Range(from, to));
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 10000);
    EXPECT_EQ(dialog.MomentText(),
              "No jolt was found in this recording; the range lies around the position.");
}

TEST_F(ExportDlgTest, ExportsThePackageFromItsButtonWithProgress)
{
    // An authority that cannot be reached: a port taken and let go.
    QString tsaUrl;
    {
        // Given no port, listen() takes a free one. The server is destroyed at the end of the
        // block, so nothing answers at that address and the test depends on no outside service.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
        tsaUrl = QStringLiteral("http://127.0.0.1:%1/tsa").arg(closed.serverPort());
    }
    CExportDlg &dialog = Open(5000, true, {}, tsaUrl);
    const auto *tsa = dialog.GetControlAs<controls::CEditEx>(skin::kKindEditBox, QStringLiteral("ex_tsa"));
    ASSERT_NE(tsa, nullptr);
    EXPECT_EQ(tsa->GetWindowText(), tsaUrl); // proposed from the setting
    SetBox("ex_from", "3");
    SetBox("ex_to", "7");
    SetBox("ex_by", "Kim Driver");
    SetBox("ex_notes", "Hit from behind");
    Check("ex_package", true);
    Check("ex_video", false);
    dialog.OnStart();
    // OnStart returns while the export is still going on, so the running state and the visible bar
    // can be checked here. The wait below keeps handling events until the export ends, for at most
    // 60 s.
    EXPECT_TRUE(dialog.IsExporting());
    EXPECT_TRUE(dialog.ProgressBar()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsExporting(), 60000);
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_TRUE(m_notices[0].startsWith("The export is complete:")) << m_notices[0].toStdString();
    // The bar counts in thousandths, so 1000 is a full bar.
    EXPECT_EQ(dialog.ProgressBar()->GetPos(), 1000);
    EXPECT_EQ(dialog.result(), 1);
    // The package is named after the front file and the moment, not the range: the jolt at 5000 ms
    // gives "_at_5.0s" although the range starts at 3 s.
    const QString package = QFileInfo(s_files[0]).completeBaseName() + "_at_5.0s";
    // The package must be the sole entry: no loose clip and no working folder beside it.
    EXPECT_EQ(Written(), QStringList{package});
    EXPECT_TRUE(QFileInfo::exists(QDir(m_out.path()).filePath(package + "/SHA256SUMS")));
    // The stamp is missing and the notice says so; the query waits in the package.
    EXPECT_TRUE(m_notices[0].contains("the time stamp is missing")) << m_notices[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(m_out.path()).filePath(package + "/timestamp.tsq")));
    const QJsonObject manifest =
        QJsonDocument::fromJson(testsupport::ReadAll(QDir(m_out.path()).filePath(package + "/manifest.json")))
            .object();
    EXPECT_EQ(manifest.value("exported_by").toString(), "Kim Driver");
    EXPECT_EQ(manifest.value("notes").toString(), "Hit from behind");
}

// The "Into" folder is typed like any other field; a folder that is not
// there yet is made, and the end notice offers to open it.
TEST_F(ExportDlgTest, ATypedFolderIsMadeAndTheEndOffersToOpenIt)
{
    unsigned flags = 0;
    CExportDlg &dialog = Open(5000, true);
    // Replaces the notice that Open() set, because that one drops the flags and this test needs
    // them.
    dialog.SetNotice([&](const QString &text, const QString &, unsigned f) {
        m_notices << text;
        flags = f;
    });
    // Two levels that do not exist yet, so the export has to make the whole path and not just its
    // last folder.
    const QString into = QDir(m_out.path()).filePath(QStringLiteral("new/clips"));
    SetBox("ex_folder", into);
    SetBox("ex_from", "4");
    SetBox("ex_to", "6");
    dialog.OnStart();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsExporting(), 60000);
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_TRUE(m_notices[0].startsWith("The export is complete:")) << m_notices[0].toStdString();
    // The mask cuts out the part of the flags that names the buttons, so other bits, such as an
    // icon, cannot upset the comparison.
    EXPECT_EQ(flags & skin::kMbButtonMask, unsigned(skin::kMbOkOpenFolder));
    EXPECT_EQ(dialog.OutFolder(), into);
    EXPECT_FALSE(QDir(into).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// Playing a recording of a trip, the range may run on into the next one.
TEST_F(ExportDlgTest, ARangePastTheEndRunsIntoTheNextRecordingOfTheTrip)
{
    QTemporaryDir card;
    const QStringList files = testsupport::MakeSampleFiles(
        {card.filePath("RECORD"), "--seconds", "5", "--files", "2", "--size", "160x120", "--audio", "none"});
    // Two recordings of 5 s, each with a front and a rear file. files[0] and files[1] are the one
    // being played, files[2] is the front of the next.
    ASSERT_EQ(files.size(), 4);
    // Filled in by hand because Open() is tied to the shared 10 s recording. Without a jolt or a
    // report template this is enough for plain clips.
    CExportDlg::Recording r;
    r.front = files[0];
    r.rear = files[1];
    r.durationMs = 5000;
    r.following = {files[2]};
    m_dialog = std::make_unique<CExportDlg>(QStringLiteral("export.xml"));
    m_dialog->SetRecording(r);
    m_dialog->SetOutFolder(m_out.path());
    m_dialog->SetNotice([this](const QString &text, const QString &, unsigned) { m_notices << text; });
    m_dialog->show();
    QApplication::processEvents();
    SetBox("ex_from", "3");
    // 8 s lies 3 s into the second recording, as the first ends at 5 s. Without `following` such
    // an end would lie outside the recording.
    SetBox("ex_to", "8");
    Check("ex_package", false);
    Check("ex_video", false);
    m_dialog->OnStart();
    QTRY_VERIFY_WITH_TIMEOUT(!m_dialog->IsExporting(), 60000);
    ASSERT_EQ(m_notices.size(), 1);
    EXPECT_TRUE(m_notices[0].startsWith("The export is complete:")) << m_notices[0].toStdString();
    const QStringList written = Written();
    // One clip for each camera, not one for each source file: the part from the second recording
    // is joined on, which the length check below confirms.
    ASSERT_EQ(written.size(), 2) << written.join(' ').toStdString();
    for (const QString &clip : written)
        EXPECT_NEAR(double(exporting::RecordingDurationMs(QDir(m_out.path()).filePath(clip))), 8000 - 3000,
                    1100)
            << clip.toStdString(); // from the key frame at or before 3 s to 8 s
}

TEST_F(ExportDlgTest, CancelStopsTheExportAndLeavesNothing)
{
    CExportDlg &dialog = Open(5000, true);
    // Both extras are asked for, so the cancel has to clear up after the fullest export.
    Check("ex_package", true);
    Check("ex_video", true);
    dialog.OnStart();
    ASSERT_TRUE(dialog.IsExporting());
    // During an export this stops the export and does not close the dialog. The stop takes effect
    // a little later, hence the wait before the folder is checked.
    dialog.OnCancel();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.IsExporting(), 60000);
    EXPECT_EQ(m_notices, QStringList{"The export was cancelled; nothing was written."});
    EXPECT_TRUE(Written().isEmpty());
    EXPECT_TRUE(dialog.isVisible()); // the dialog stays for another try
}

} // namespace
