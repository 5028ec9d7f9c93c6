#pragma once

#include <QImage>

namespace skin
{

class CSkinDialog;

// The dialog as it appears on screen: a picture of its size in which the
// pixels outside its window shape are transparent. The dialog is shown first
// when it is not (offscreen platforms draw it all the same).
QImage RenderSkinWindow(CSkinDialog &dialog);

} // namespace skin
