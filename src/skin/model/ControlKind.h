#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace skin
{

// The kinds of control a skin can create, by the value of a control
// element's "type" attribute. Kinds that share a container (see
// ControlContainer) share one name space: a radio button and a push button of
// one skin cannot have the same name.
enum ControlKind : int {
    kKindImgButton = 0,   // no or unknown "type": controls::CImgButton, push style
    kKindImgCheckBox = 1, // "imgcheckbox": controls::CImgButton, check style
    kKindEditBox = 2,     // "editbox": controls::CEditEx
    kKindStatic = 3,      // "static": a text label (CSkinStatic)
    kKindListCtrl = 4,    // "listctrl": controls::CSkinListCtrl
    kKindSpeed = 5,       // "speed": drivingdata::CSpeedCtrl
    kKindSlider = 6,      // "slider": controls::CBitmapSlider
    kKindMap = 7,         // "map": drivingdata::CMapCtrl
    kKindGraph = 8,       // "graph": drivingdata::CGSensorGraph
    kKindSheet = 9,       // "sheet": controls::CSheetCtrlEx with CSkinPropPage pages
    kKindRadio = 10,      // "radio": QRadioButton
    kKindGroupBox = 11,   // "groupbox": QGroupBox
    kKindButton = 12,     // "button": QPushButton
    kKindCheckBox = 13,   // "checkbox": QCheckBox
    kKindComboBox = 14,   // "combobox": QComboBox, a drop-down list
    kKindDate = 15,       // "date": QDateEdit, short date format
    kKindTime = 16,       // "time": QTimeEdit
    kKindQorPlayer = 17,  // "qorplayer": playback::CQorPlayer
};
inline constexpr int kKindCount = 18;

// The containers of control windows in a skin model. Each has its own pool
// of control numbers (CControlIdPool).
enum class ControlContainer : int {
    ImgBtn,       // kinds 0, 1
    Edit,         // kind 2
    Static,       // kind 3
    SkinListCtrl, // kind 4
    SpeedCtrl,    // kind 5
    MapCtrl,      // kind 7
    Graph,        // kind 8
    Slider,       // kind 6
    SheetCtrl,    // kind 9
    Button,       // kinds 10 to 13
    ComboBox,     // kind 14
    DateTime,     // kinds 15, 16
    QorPlayer,    // kind 17
};
inline constexpr int kContainerCount = 13;

// True for kinds 0 to 17.
constexpr bool IsValidKind(int kind)
{
    return kind >= 0 && kind < kKindCount;
}

// The kind a "type" keyword names (compared exactly); 0 for an empty or
// unknown keyword.
int KindFromKeyword(QStringView keyword);
// The keyword of a kind; empty for kind 0 and for invalid kinds.
QString KeywordOfKind(int kind);
// True when `keyword` is one of the keywords of kinds 1 to 17.
bool IsKnownKeyword(QStringView keyword);

// The container of a valid kind.
ControlContainer ContainerOfKind(int kind);
// The first control number its pool hands out (0xE100 for image buttons ...).
quint32 FirstControlNumber(ControlContainer container);
// A short name of the container for messages ("image button", "button" ...).
QString ContainerName(ControlContainer container);

} // namespace skin
