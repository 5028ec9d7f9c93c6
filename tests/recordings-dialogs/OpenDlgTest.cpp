// The folder dialog on a small skin: the picker at opening, the scan, the
// two filters and the hand-over of the chosen rows in list order.
#include "OpenDlgTestSupport.h"

#include "controls/CImgButton.h"
#include "recordings/RecordingRows.h"
#include "recordings/dialogs/BrowseForFolder.h"
#include "recordings/dialogs/COpenDlg.h"

using namespace skin;
using namespace skindriver;
using namespace opentest;
using recordings::COpenDlg;
using recordings::ScopedFolderPickerHook;

namespace
{

// The tests look the controls up by these names. The three columns declared here are read as items
// 1 to 3: the letter of the kind, the date and the file name.
const QString kSkin = QStringLiteral(R"(<skin width="600" height="400">
    <text name="video_ext">MP4</text>
    <control name="dir" type="editbox" x="10" y="10" width="400" height="24" readonly="true" visible="true"/>
    <control name="select" x="420" y="10" width="60" height="24" visible="true"/>
    <control name="file" type="imgcheckbox" x="10" y="40" width="60" height="24" visible="true"/>
    <control name="event" type="imgcheckbox" x="80" y="40" width="60" height="24" visible="true"/>
    <control name="file_list" type="listctrl" x="10" y="70" width="580" height="280" header="true" visible="true">
      <column width="50">Kind</column><column width="100">Date</column><column width="300">File</column>
    </control>
    <control name="close" x="420" y="360" width="60" height="24" visible="true"/>
    <control name="play" x="500" y="360" width="60" height="24" visible="true"/></skin>)");

// A picker that answers with the next folder of a list (empty: cancelled)
// and records how it was asked.
struct Picker {
    QStringList answers;
    int calls = 0;
    QWidget *owner = nullptr;
    QString title;
    QString initial;

    // The hook keeps a pointer to this Picker, so the Picker must stay in place and outlive the
    // hook.
    ScopedFolderPickerHook Hook()
    {
        return ScopedFolderPickerHook([this](QWidget *o, const QString &t, const QString &i) {
            owner = o;
            title = t;
            initial = i;
            // The count goes up even when the answers have run out, so the tests can tell a
            // cancelled picker from one that was not asked. With one answer, the first call
            // returns it and the second returns a null string and leaves calls at 2.
            return calls < answers.size() ? answers.at(calls++) : (++calls, QString());
        });
    }
};

// The order of the members matters, as they are destroyed from last to first: the dialog goes
// before the result list it writes to, and the hook before the picker it points to.
class OpenDlg : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { PutSkin(QStringLiteral("t_open.xml"), kSkin); }

    // Makes the dialog and shows it; the picker answers as it comes up.
    void Open(const QStringList &answers, const QString &current = QStringLiteral("/media/card"))
    {
        // The answers and the count start afresh, so a test can open the dialog several times in a
        // loop. The result list is not reset and carries over from one round to the next.
        picker.answers = answers;
        picker.calls = 0;
        // The dialog is given the result list here and fills it when "play" is clicked, so the
        // tests read the outcome from the fixture's own member.
        dialog = std::make_unique<COpenDlg>(QStringLiteral("t_open.xml"), result);
        // The folder and the name pattern are set before the dialog is shown, because the listing
        // or the picker follows from showing it.
        dialog->SetCurrentFolder(current);
        dialog->SetNamePattern(DefaultPattern());
        dialog->show();
        // One turn of the event loop lets the work queued by showing the dialog run, so that the
        // picker has answered and the list is filled when Open returns.
        QTest::qWait(0);
    }

    // A control that is missing, or of another kind, counts as unchecked.
    bool Checked(const char *name) const
    {
        auto *button = dialog->GetControlAs<controls::CImgButton>(kKindImgCheckBox, QLatin1String(name));
        return button && button->GetCheck();
    }

    // A card with normal, event and parking recordings in two folders, a
    // rear file, and a file that is no recording.
    RecordingFolder card{{
        QStringLiteral("RECORD/20250222_064554_NF.MP4"),
        QStringLiteral("RECORD/20250222_064554_NR.MP4"),
        QStringLiteral("RECORD/20250223_080000_PF.MP4"),
        QStringLiteral("RECORD/old/20250221_120000_EF.MP4"),
        QStringLiteral("RECORD/old/20250220_000000_NF.MP4"),
        QStringLiteral("RECORD/notes.txt"),
    }};
    // The order follows the date and time in the names, not the folders: the two files from
    // RECORD/old come first because they are the oldest. The rear file and the text file have no
    // row.
    const QStringList allSorted = {
        QStringLiteral("20250220_000000_NF.MP4"),
        QStringLiteral("20250221_120000_EF.MP4"),
        QStringLiteral("20250222_064554_NF.MP4"),
        QStringLiteral("20250223_080000_PF.MP4"),
    };
    // The entry put in here shows whether the dialog touched the list: it stays after a cancel and
    // is gone after "play".
    CSortStringArray result{QStringLiteral("left over")};
    Picker picker;
    ScopedFolderPickerHook hook = picker.Hook();
    MessageRecorder messages;
    std::unique_ptr<COpenDlg> dialog;
};

TEST_F(OpenDlg, PickerAtOpeningScansThePickedFolder)
{
    Open({card.Path(QStringLiteral("RECORD"))});
    EXPECT_EQ(picker.calls, 1);
    EXPECT_EQ(picker.owner, dialog.get());
    EXPECT_EQ(picker.title, QStringLiteral("Select video folder..."));
    EXPECT_EQ(picker.initial, QStringLiteral("/media/card"));
    EXPECT_EQ(dialog->CurrentFolder(), card.Path(QStringLiteral("RECORD")));
    EXPECT_EQ(Box(*dialog, QStringLiteral("dir"))->GetWindowText(), card.Path(QStringLiteral("RECORD")));
    EXPECT_EQ(ShownNames(*dialog), allSorted);
    controls::CSkinListCtrl *list = List(*dialog);
    // The letters follow the sorted rows: NF of the 20th, EF of the 21st, NF of the 22nd and PF of
    // the 23rd give N, E, N, P.
    const QStringList letters = {list->GetItemText(0, 1), list->GetItemText(1, 1), list->GetItemText(2, 1),
                                 list->GetItemText(3, 1)};
    EXPECT_EQ(letters, (QStringList{"N", "E", "N", "P"}));
    EXPECT_FALSE(list->GetItemText(0, 2).isEmpty()); // the date
    EXPECT_TRUE(Checked("file"));
    EXPECT_FALSE(Checked("event"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr); // the wait cursor is gone
    EXPECT_EQ(result, QStringList{"left over"});        // untouched until play
}

// The folder the user had open is listed at once, without a picker, in the
// dark list, each date with its time.
TEST_F(OpenDlg, TheCurrentFolderIsListedAtOnce)
{
    // This folder holds recordings, so the empty list of answers is not needed at opening.
    Open({}, card.Path(QStringLiteral("RECORD")));
    EXPECT_EQ(picker.calls, 0);
    EXPECT_EQ(ShownNames(*dialog), allSorted);
    controls::CSkinListCtrl *list = List(*dialog);
    const QString time = FormatLocalDate(QStringLiteral("06:45:54"), LocalDateKind::Time);
    ASSERT_FALSE(time.isEmpty());
    // Row 2 is 20250222_064554_NF.MP4, so its date must end in 06:45:54 as the locale writes it.
    // The space before it makes sure that something stands in front of the time.
    EXPECT_TRUE(list->GetItemText(2, 2).endsWith(u' ' + time)) << list->GetItemText(2, 2).toStdString();
    EXPECT_EQ(list->BackgroundColor(), QColor(38, 42, 49));
    EXPECT_EQ(list->TextColor(), QColor(Qt::white));
    Click(*dialog, QStringLiteral("select")); // the folder button: one picker
    EXPECT_EQ(picker.calls, 1);
}

TEST_F(OpenDlg, CancelledPickerLeavesAnEmptyListAndPlayEmptiesTheCatalogue)
{
    // A null string is an answer too, and it means the same as a list that has run out: the user
    // cancelled.
    Open({QString()});
    EXPECT_EQ(picker.calls, 1);
    EXPECT_EQ(List(*dialog)->GetItemCount(), 0);
    EXPECT_EQ(dialog->CurrentFolder(), QStringLiteral("/media/card"));
    EXPECT_EQ(Box(*dialog, QStringLiteral("dir"))->GetWindowText(), QStringLiteral("/media/card"));
    // "Play" on an empty list still ends with OK and hands over nothing, which clears the entry
    // left in the result.
    Click(*dialog, QStringLiteral("play"));
    EXPECT_EQ(dialog->result(), kIdOk);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(result.isEmpty());
}

TEST_F(OpenDlg, FiltersShowAllOrEventAndParkingRecordings)
{
    Open({card.Path(QStringLiteral("RECORD"))});
    Click(*dialog, QStringLiteral("event"));
    // Both events and parking recordings pass this filter, and they keep their order by date: EF
    // of the 21st, then PF of the 23rd.
    EXPECT_EQ(ShownNames(*dialog), (QStringList{"20250221_120000_EF.MP4", "20250223_080000_PF.MP4"}));
    EXPECT_TRUE(Checked("event"));
    EXPECT_FALSE(Checked("file"));
    // A second click keeps the filter: the check shows what the list shows.
    Click(*dialog, QStringLiteral("event"));
    EXPECT_TRUE(Checked("event"));
    EXPECT_EQ(ShownNames(*dialog).size(), 2);
    Click(*dialog, QStringLiteral("file"));
    EXPECT_EQ(ShownNames(*dialog), allSorted);
    EXPECT_TRUE(Checked("file"));
    EXPECT_FALSE(Checked("event"));
}

TEST_F(OpenDlg, PlayHandsOverTheSelectedRowsInListOrder)
{
    const QString root = card.Path(QStringLiteral("RECORD"));
    Open({root});
    // The rows are clicked in the order 3, 0, 2 but must be handed over as 0, 2, 3. The first
    // click has no modifier and starts the selection, and the next two add to it.
    ClickRow(*dialog, 3);
    ClickRow(*dialog, 0, Qt::ControlModifier);
    ClickRow(*dialog, 2, Qt::ControlModifier);
    Click(*dialog, QStringLiteral("play"));
    EXPECT_EQ(dialog->result(), kIdOk);
    // The list shows bare file names, while the result holds full paths, with the subfolder where
    // there is one.
    EXPECT_EQ(result, (QStringList{root + "/old/20250220_000000_NF.MP4", root + "/20250222_064554_NF.MP4",
                                   root + "/20250223_080000_PF.MP4"}));
}

TEST_F(OpenDlg, PlayWithoutSelectionHandsOverEveryShownRow)
{
    const QString root = card.Path(QStringLiteral("RECORD"));
    struct Case {
        const char *what;
        const char *filter;
        QStringList handed;
    };
    // With no row selected, the filter decides what is played: four paths for "file" and two for
    // "event".
    const Case cases[] = {
        {"all",
         "file",
         {root + "/old/20250220_000000_NF.MP4", root + "/old/20250221_120000_EF.MP4",
          root + "/20250222_064554_NF.MP4", root + "/20250223_080000_PF.MP4"}},
        {"events", "event", {root + "/old/20250221_120000_EF.MP4", root + "/20250223_080000_PF.MP4"}},
    };
    // The result still holds the four paths of the first round when the second begins, so the
    // second also shows that "play" replaces the list and does not add to it.
    for (const Case &c : cases) {
        Open({root});
        Click(*dialog, QLatin1String(c.filter));
        Click(*dialog, QStringLiteral("play"));
        EXPECT_EQ(dialog->result(), kIdOk) << c.what;
        EXPECT_EQ(result, c.handed) << c.what;
    }
}

TEST_F(OpenDlg, DoubleClickOnARowPlaysTheSelection)
{
    const QString root = card.Path(QStringLiteral("RECORD"));
    Open({root});
    // Just this row may be handed over. Without a selection all four would be, so the double click
    // must also have selected the row.
    DoubleClickRow(*dialog, 1);
    EXPECT_EQ(dialog->result(), kIdOk);
    EXPECT_EQ(result, QStringList{root + "/old/20250221_120000_EF.MP4"});
}

TEST_F(OpenDlg, SecondSelectReplacesTheCatalogueAndDropsTheSelection)
{
    RecordingFolder other({QStringLiteral("20240101_000000_EF.MP4")});
    // Two answers for three requests: the picker at opening, the first "select", and a last one
    // that finds no answer and is cancelled.
    Open({card.Path(QStringLiteral("RECORD")), other.Root()});
    ClickRow(*dialog, 0);
    // The filter is set to events before the second scan so that its return to "file" can be seen.
    // The other folder holds a single event recording, so the list would look the same under both
    // filters.
    Click(*dialog, QStringLiteral("event"));
    Click(*dialog, QStringLiteral("select"));
    // The second picker starts from the folder picked first, not from the one given at opening.
    EXPECT_EQ(picker.initial, card.Path(QStringLiteral("RECORD")));
    EXPECT_EQ(ShownNames(*dialog), QStringList{"20240101_000000_EF.MP4"});
    EXPECT_EQ(dialog->Found(), QStringList{other.Root() + "/20240101_000000_EF.MP4"});
    EXPECT_TRUE(Checked("file")); // the scan shows all again
    EXPECT_TRUE(List(*dialog)->GetSelectedRows().isEmpty());
    // A cancelled picker after that changes nothing.
    Click(*dialog, QStringLiteral("select"));
    EXPECT_EQ(picker.calls, 3);
    EXPECT_EQ(dialog->CurrentFolder(), other.Root());
    EXPECT_EQ(ShownNames(*dialog), QStringList{"20240101_000000_EF.MP4"});
}

TEST_F(OpenDlg, CloseKeepsTheCatalogueAndReturnsTheFolderLastPicked)
{
    for (const char *way : {"close", "escape"}) {
        Open({card.Path(QStringLiteral("RECORD"))});
        // A row is selected first, to show that closing does not hand over a selection.
        ClickRow(*dialog, 0);
        // The key goes to the list and not to the dialog, so Escape must work while the list has
        // the focus.
        if (QLatin1String(way) == QLatin1String("escape"))
            QTest::keyClick(List(*dialog), Qt::Key_Escape);
        else
            Click(*dialog, QStringLiteral("close"));
        EXPECT_EQ(dialog->result(), kIdCancel) << way;
        EXPECT_EQ(dialog->CurrentFolder(), card.Path(QStringLiteral("RECORD"))) << way;
        EXPECT_EQ(result, QStringList{"left over"}) << way;
    }
}

TEST_F(OpenDlg, ModalRunFromPickerToPlay)
{
    const QString root = card.Path(QStringLiteral("RECORD"));
    // This hook takes the place of the fixture's picker while it lives. The zero timer runs after
    // the folder has been returned, and having the owner as its context it cannot fire once the
    // dialog is gone.
    ScopedFolderPickerHook modalHook([&](QWidget *owner, const QString &, const QString &) {
        // Answered inside the dialog's own loop; "play" once the list is filled.
        QTimer::singleShot(0, owner,
                           [owner] { Click(*static_cast<COpenDlg *>(owner), QStringLiteral("play")); });
        return root;
    });
    // No current folder is set here, so the dialog has to ask the picker.
    COpenDlg modal(QStringLiteral("t_open.xml"), result);
    modal.SetNamePattern(DefaultPattern());
    ASSERT_EQ(RunModal(modal), kIdOk);
    EXPECT_EQ(result.size(), 4);
    EXPECT_EQ(modal.CurrentFolder(), root);
}

TEST_F(OpenDlg, MissingSkinShowsTheInstallationMessageAndCancels)
{
    COpenDlg missing(QStringLiteral("nowhere.xml"), result);
    EXPECT_EQ(missing.DoModal(), kIdCancel);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text,
              QStringLiteral("Fail to load skin xml file.\nReinstall program, please."));
    EXPECT_EQ(messages.messages[0].caption, QStringLiteral("Error"));
    // A picker queued in spite of the failure would come up in this turn of the event loop, so the
    // count is checked after it.
    QTest::qWait(0);
    EXPECT_EQ(picker.calls, 0);
    EXPECT_EQ(result, QStringList{"left over"});
}

TEST(BrowseForFolder, HookAnswersWithoutAPicker)
{
    QWidget owner;
    QWidget *asked = nullptr;
    // BrowseForFolder is called without a dialog here, to show that the hook gets the owner and
    // that its answer comes back unchanged.
    ScopedFolderPickerHook hook([&](QWidget *o, const QString &, const QString &) {
        asked = o;
        return QStringLiteral("/x");
    });
    EXPECT_EQ(recordings::BrowseForFolder(QStringLiteral("t"), QStringLiteral("/"), &owner, false),
              QStringLiteral("/x"));
    EXPECT_EQ(asked, &owner);
}

} // namespace
