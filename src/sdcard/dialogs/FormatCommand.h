#pragma once

#include "sdcard/drives/DriveSources.h"

namespace skin
{
class CSkinDialog;
}

namespace sdcard
{

// The main window's "format" command: finds the removable drives (when there
// is none it tells "format_no_drive", if the skin has that text), lets the user pick one (CSelDriveDlg), asks
// "format_warning" (caption "format_dlg_title", OK and Cancel), formats it
// (CFormatDlg) and tells "format_complete" or "format_failure". Texts come
// from `owner`'s skin. True when a card was formatted.
bool RunFormatCommand(skin::CSkinDialog &owner, const DriveSources &sources = {});

} // namespace sdcard
