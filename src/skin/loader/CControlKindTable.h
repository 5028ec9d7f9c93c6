#pragma once

class QWidget;

namespace skin
{

class CControlRequest;

// Makes (or reuses) the window of a control element and applies the
// element's settings to it; nullptr when no window exists afterwards.
using ControlMaker = QWidget *(*)(CControlRequest &request);

// Where the loader puts the window a maker returned.
enum class ControlPlacement {
    Rect,         // at the element's rectangle
    PictureSized, // at the rectangle; only moved there when the element gives
                  // no size, for pictures size the control themselves
    Maker,        // the maker has placed it
};

struct ControlKindEntry {
    ControlMaker make = nullptr;
    ControlPlacement placement = ControlPlacement::Rect;
};

// The control kinds the loader can make, kind by kind. The kinds built of the
// skinned controls and plain Qt widgets are in the table from the start; kinds
// that belong to other subsystems (the driving-data views, the player) are
// registered by the program above them before it loads its first skin. A kind
// without an entry is reported as a control that could not be made.
class CControlKindTable
{
public:
    // Sets the entry of a valid kind, replacing what it had.
    static void Register(int kind, ControlKindEntry entry);
    // The entry of a kind, or nullptr when nothing makes that kind.
    static const ControlKindEntry *Find(int kind);
};

// Puts the standard kinds into the table; called once by the table itself.
void RegisterStandardControlKinds();

} // namespace skin
