#pragma once

#include "platform/disks/RemovableDrive.h"
#include "skin/dialogs/CFramedDialog.h"

#include <QList>

class QComboBox;
class QPushButton;

namespace skin
{
class CSkin;
}

namespace sdcard
{

// The dialog in which the user picks the removable drive to format, framed
// as the skinned windows are: a drop-down list of the drives (root, label
// and size) with OK and Cancel.
// The captions come from the caller's skin ("sel_drive_title",
// "sel_drive_ok", "sel_drive_cancel") where it has them.
class CSelDriveDlg : public skin::CFramedDialog
{
    Q_OBJECT

public:
    explicit CSelDriveDlg(QWidget *parent = nullptr);

    void SetDrives(const QList<platform::RemovableDrive> &drives) { m_drives = drives; }
    // Not owned; may be null (the built-in captions stay).
    void SetSkin(const skin::CSkin *skin) { m_skin = skin; }

    // Fills the list and runs the dialog: 1 OK, 2 Cancel.
    int DoModal();

    // The entry chosen: 0 unless the user chose another.
    int SelectedIndex() const { return m_selected; }
    // The drive of that entry; a drive with an empty root when there is none.
    platform::RemovableDrive SelectedDrive() const { return m_drives.value(m_selected); }

    QComboBox *ComboBox() const { return m_combo; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Fill();

    QList<platform::RemovableDrive> m_drives;
    const skin::CSkin *m_skin = nullptr;
    int m_selected = 0;
    QComboBox *m_combo;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    bool m_filled = false;
};

} // namespace sdcard
