#pragma once

namespace controls
{
class CSkinListCtrl;
}

namespace app
{

// The looks the main window's lists share: white text on grey, a light
// highlight with black text, one row chosen at a time, and a text a little
// smaller than the skin's so that the columns fit the side panel.
void ApplyListLooks(controls::CSkinListCtrl &list);

} // namespace app
