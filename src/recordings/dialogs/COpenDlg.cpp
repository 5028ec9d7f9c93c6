/*
 * Scans a chosen folder, shows its recordings in a list and hands the picked paths back to the
 * caller. ListFolder fills m_found from the card, FillList sorts it and builds the rows, and
 * OnPlay turns rows back into paths. What ties rows to paths is the index into m_found stored as
 * the row's value, so reordering m_found means rebuilding the rows.
 */
#include "recordings/dialogs/COpenDlg.h"

#include "controls/CEditEx.h"
#include "controls/CImgButton.h"
#include "controls/CSkinHeaderCtrl.h"
#include "controls/CSkinListCtrl.h"
#include "recordings/FolderScan.h"
#include "recordings/RecordingRows.h"
#include "recordings/dialogs/BrowseForFolder.h"

#include <QApplication>
#include <QFileInfo>

namespace recordings
{

using namespace skin;

namespace
{

// The wait cursor while a scan of a large card and the list filling run.
class WaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each set needs its own restore; the destructor
    // gives it on every way out of the scope.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

const QString kSelect = QStringLiteral("select");
const QString kClose = QStringLiteral("close");
const QString kPlay = QStringLiteral("play");
const QString kFile = QStringLiteral("file");
const QString kEvent = QStringLiteral("event");
const QString kDir = QStringLiteral("dir");
const QString kFileList = QStringLiteral("file_list");

} // namespace

COpenDlg::COpenDlg(const QString &layoutName, CSortStringArray &result, QWidget *parent)
    : CSkinDialog(parent), m_layoutName(layoutName), m_result(result)
{
    setObjectName(QStringLiteral("COpenDlg"));
}

COpenDlg::~COpenDlg() = default;

bool COpenDlg::OnInitDialog()
{
    CSkinDialog::OnInitDialog();
    // After a failed load nothing is bound, listed or queued, so the picker does not come up
    // either.
    if (!LoadSkin(m_layoutName)) {
        ShowLoadFailure();
        return false;
    }
    if (auto *dir = GetControlAs<controls::CEditEx>(kKindEditBox, kDir))
        dir->SetWindowText(m_currentFolder);
    m_found.clear();

    BindEvent(kClose, kKindImgButton, kEventClick, MakeDelegate(this, &COpenDlg::OnClose));
    BindEvent(kSelect, kKindImgButton, kEventClick, MakeDelegate(this, &COpenDlg::OnSelect));
    BindEvent(kPlay, kKindImgButton, kEventClick, MakeDelegate(this, &COpenDlg::OnPlay));
    BindEvent(kFile, kKindImgCheckBox, kEventClick, MakeDelegate(this, &COpenDlg::OnFile));
    BindEvent(kEvent, kKindImgCheckBox, kEventClick, MakeDelegate(this, &COpenDlg::OnEvent));
    BindEvent(kFileList, kKindListCtrl, kEventDoubleClick, MakeDelegate(this, &COpenDlg::OnFileItem));
    SetUpList();

    // The folder the user had open is listed at once; without one, the
    // picker comes up as soon as the dialog is shown.
    if (!m_currentFolder.isEmpty() && QFileInfo(m_currentFolder).isDir())
        ListFolder(m_currentFolder);
    else
        QMetaObject::invokeMethod(this, &COpenDlg::OnSelect, Qt::QueuedConnection);
    return true;
}

controls::CSkinListCtrl *COpenDlg::List() const
{
    return GetControlAs<controls::CSkinListCtrl>(kKindListCtrl, kFileList);
}

void COpenDlg::SetUpList()
{
    controls::CSkinListCtrl *list = List();
    if (!list)
        return;
    // The dark skin's list, as in the main window.
    list->SetSingleSelection(false);
    list->SetGridLines(false);
    list->SetTextColor(Qt::white);
    list->SetSelectedTextColor(Qt::black);
    list->SetHighlightColor(QColor(182, 203, 234));
    list->SetBackgroundColor(QColor(38, 42, 49));
    list->SetEmptyText(QStringLiteral("No recordings in this folder"));
    if (controls::CSkinHeaderCtrl *header = list->Header())
        header->SetTextColor(Qt::white);
}

// Runs on a click and also as the queued call from OnInitDialog, which lets initialization return
// before the modal picker blocks. Cancelling leaves the folder, list and filter as they were.
void COpenDlg::OnSelect()
{
    const QString chosen = BrowseForFolder(QString::fromLatin1(kPickerTitle), m_currentFolder, this, false);
    if (chosen.isEmpty())
        return;
    ListFolder(chosen);
}

void COpenDlg::ListFolder(const QString &folder)
{
    // OnInitDialog passes m_currentFolder itself, so `folder` may be this very member; the
    // assignment then changes nothing.
    m_currentFolder = folder;
    if (auto *dir = GetControlAs<controls::CEditEx>(kKindEditBox, kDir))
        dir->SetWindowText(m_currentFolder);

    WaitCursor wait;
    // Stays empty when the skin has no such text, and the scan's substring test then passes every
    // name.
    QString extension;
    if (const CSkinText *text = Skin().GetText(QStringLiteral("video_ext")))
        extension = text->text;
    ScanFolder(m_currentFolder, extension, m_namePattern, m_found);
    // A newly listed folder starts with all kinds shown, even if the previous one was filtered to
    // events.
    ShowFilter(false);
    FillList(false);
}

void COpenDlg::OnClose()
{
    done(kIdCancel);
}

// Refills from the last scan, so files that reached the folder since then do not appear until it
// is listed again.
void COpenDlg::OnFile()
{
    ShowFilter(false);
    WaitCursor wait;
    FillList(false);
}

void COpenDlg::OnEvent()
{
    ShowFilter(true);
    WaitCursor wait;
    FillList(true);
}

// Both boxes are set from the one flag, to opposite states, so they work as a pair of radio
// buttons.
void COpenDlg::ShowFilter(bool eventsOnly)
{
    if (auto *file = GetControlAs<controls::CImgButton>(kKindImgCheckBox, kFile))
        file->SetCheck(!eventsOnly);
    if (auto *event = GetControlAs<controls::CImgButton>(kKindImgCheckBox, kEvent))
        event->SetCheck(eventsOnly);
}

void COpenDlg::FillList(bool eventsOnly)
{
    controls::CSkinListCtrl *list = List();
    if (!list)
        return;
    list->DeleteAllRows();
    // Must come before the rows are added: they store indexes, and a later sort would leave them
    // pointing at other paths.
    m_found.Sort();
    for (int i = 0; i < m_found.size();) {
        // This call also makes the path the pattern's current one, which GetKind below relies on;
        // it has to run even for entries the filter then skips.
        const RecordingRow row = RowTexts(m_found.at(i), m_namePattern);
        if (eventsOnly && m_namePattern.GetKind() == RecordingKind::Normal) {
            ++i;
            continue;
        }
        // Two recordings of one day differ by their time.
        const QString date = row.time.isEmpty() ? row.date : row.date + u' ' + row.time;
        // Skipped entries stay in m_found, so row numbers and indexes drift apart: if only entries
        // 1 and 3 are events, rows 0 and 1 carry the values 1 and 3.
        const int added = list->AddRow({QString(), row.typeLetter, date, row.fileName});
        if (added < 0 || !list->SetRowValue(added, i)) {
            // A path the list refused cannot be chosen; the next one moves into place i.
            if (added >= 0)
                list->DeleteRow(added);
            // Rows already added hold indexes below i, so the removal does not shift the entries
            // they point to.
            m_found.removeAt(i);
            continue;
        }
        ++i;
    }
}

void COpenDlg::OnPlay()
{
    m_result.clear();
    if (controls::CSkinListCtrl *list = List()) {
        QList<int> rows = list->GetSelectedRows();
        // No selection means every row shown, so with the event filter on only the filtered
        // recordings are taken.
        if (rows.isEmpty()) {
            for (int row = 0; row < list->GetItemCount(); ++row)
                rows.append(row);
        }
        for (int row : rows) {
            const int entry = list->GetRowValue(row);
            if (entry >= 0 && entry < m_found.size())
                m_result.append(m_found.at(entry));
        }
    }
    // Ends with OK even when the list was empty, so the caller can receive an empty catalogue with
    // this result.
    done(kIdOk);
}

// The row number is only tested: OnPlay takes the whole selection, not just the row that was
// double-clicked.
void COpenDlg::OnFileItem(int row, int)
{
    // A double-click beside the rows chooses nothing.
    if (row >= 0)
        OnPlay();
}

} // namespace recordings
