#include "app/ui/ListLooks.h"

#include "controls/CSkinHeaderCtrl.h"
#include "controls/CSkinListCtrl.h"

namespace app
{

namespace
{
// The skin's panel colour, as the other panels of the window.
const QColor kListBackground(38, 42, 49);
const QColor kListHighlight(182, 203, 234);
// How much smaller the list's text is than the skin's.
constexpr int kListFontStep = 2;
} // namespace

void ApplyListLooks(controls::CSkinListCtrl &list)
{
    list.SetSingleSelection(true);
    list.Header()->SetTextColor(Qt::white);
    list.SetBackgroundColor(kListBackground);
    list.SetHighlightColor(kListHighlight);
    list.SetSelectedTextColor(Qt::black);
    list.SetTextColor(Qt::white);
    QFont font = list.font();
    if (font.pixelSize() > kListFontStep + 8) {
        font.setPixelSize(font.pixelSize() - kListFontStep);
        list.setFont(font);
    }
}

} // namespace app
