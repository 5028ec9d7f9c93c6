#include "skin/loader/SkinRender.h"

#include "skin/dialogs/CSkinDialog.h"

#include <QCoreApplication>
#include <QPainter>

namespace skin
{

QImage RenderSkinWindow(CSkinDialog &dialog)
{
    if (!dialog.isVisible())
        dialog.show();
    // Controls finish their layout on the next turns of the loop (sheets
    // show their page, lists fit their last column).
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QImage picture = dialog.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (!dialog.IsShaped())
        return picture;
    QImage shaped(picture.size(), QImage::Format_ARGB32);
    shaped.fill(Qt::transparent);
    QPainter painter(&shaped);
    painter.setClipRegion(dialog.WindowShape());
    painter.drawImage(0, 0, picture);
    painter.end();
    return shaped;
}

} // namespace skin
