/*
 * Leads the user from the search for removable drives to a formatted card, one modal step after
 * another. Cancelling the selection or the warning returns false before the format dialog runs.
 * The same drive sources serve the search and the format dialog.
 */
#include "sdcard/dialogs/FormatCommand.h"

#include "sdcard/dialogs/CFormatDlg.h"
#include "sdcard/dialogs/CSelDriveDlg.h"
#include "sdcard/drives/FindRemovableDrives.h"
#include "skin/dialogs/CSkinDialog.h"

#include <QApplication>

namespace sdcard
{

namespace
{

QList<platform::RemovableDrive> FindWithWaitCursor(const DriveSources &sources)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        // A destructor restores the cursor, so it comes back on return and also when the search
        // throws.
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    return FindRemovableDrives(sources);
}

} // namespace

bool RunFormatCommand(skin::CSkinDialog &owner, const DriveSources &sources)
{
    const QList<platform::RemovableDrive> drives = FindWithWaitCursor(sources);
    if (drives.isEmpty()) {
        // A button that does nothing leaves the user guessing: a skin that
        // has the words says why (a skin without them shows nothing).
        owner.SkinMessageBox(QStringLiteral("format_no_drive"), QStringLiteral("format_dlg_title"),
                             skin::kMbOk | skin::kMbIconInformation);
        return false;
    }
    CSelDriveDlg select(&owner);
    select.SetDrives(drives);
    select.SetSkin(&owner.Skin());
    // An index without a drive behind it yields an empty root and counts as a cancel.
    if (select.DoModal() != skin::kIdOk || select.SelectedDrive().root.isEmpty())
        return false;
    CFormatDlg format(&owner);
    format.SetDrive(select.SelectedDrive());
    format.SetSources(sources);
    // The second button, Cancel, is the default, so a stray Enter does not start the format.
    if (owner.SkinMessageBox(QStringLiteral("format_warning"), QStringLiteral("format_dlg_title"),
                             skin::kMbOkCancel | skin::kMbIconWarning | skin::kMbDefButton2) != skin::kIdOk)
        return false;
    format.SetSkin(&owner.Skin());
    const bool formatted = format.DoModal() == skin::kIdOk;
    owner.SkinMessageBox(formatted ? QStringLiteral("format_complete") : QStringLiteral("format_failure"),
                         QStringLiteral("format_dlg_title"), skin::kMbOk | skin::kMbIconInformation);
    return formatted;
}

} // namespace sdcard
