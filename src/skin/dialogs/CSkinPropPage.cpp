#include "skin/dialogs/CSkinPropPage.h"

#include <QKeyEvent>

namespace skin
{

CSkinPropPage::CSkinPropPage(CSkin &skin, QWidget *sheet) : CSkinDialog(sheet, &skin)
{
    // A page is a child of its sheet, not a window of its own.
    setWindowFlags(Qt::Widget);
    setWindowTitle(QStringLiteral("SkinPropPage"));
    resize(100, 100);
}

void CSkinPropPage::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    case Qt::Key_Escape:
        // Not the page's to handle: the dialog that owns the sheet decides.
        event->ignore();
        return;
    default:
        CSkinDialog::keyPressEvent(event);
    }
}

} // namespace skin
