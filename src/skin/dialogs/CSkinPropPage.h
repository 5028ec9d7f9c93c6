#pragma once

#include "skin/dialogs/CSkinDialog.h"

namespace skin
{

// A page of a skin's tab sheet: an empty child dialog that shares the CSkin
// of the dialog owning the sheet, so its controls, texts and images are found
// by the owner's lookups and its events reach the owner's bindings. Enter is
// swallowed; Escape goes on to the owning dialog.
class CSkinPropPage : public CSkinDialog
{
    Q_OBJECT

public:
    CSkinPropPage(CSkin &skin, QWidget *sheet);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace skin
