#pragma once

#include <QPalette>

namespace controls
{

// The dark skin's colours as a palette, for everything the skin does not
// paint itself: message boxes, file dialogs, edit boxes, date and time
// editors, combo boxes, tooltips. Every colour group is set; `base` gives
// the roles the skin has no say in (link colours, the placeholder text).
QPalette DarkPalette(QPalette base = QPalette());

} // namespace controls
